#!/usr/bin/python3
"""Writes one section of the README as a page of its own, for the explorer's
help to link to: the section whose heading's anchor is ANCHOR, its headings
raised a level (it is the page's title), the images named on the command
line kept (the build copies them beside the page), links to anything else
in the tree left as their text (a file's name as code), since only the
page's folder is served.
Usage: readme_page.py README.md ANCHOR OUTPUT.html [IMAGE]...
"""
import html
import re
import sys

import markdown
from markdown.extensions.toc import slugify
from markdown.treeprocessors import Treeprocessor

HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")


def heading_anchor(title):
    """The anchor python-markdown gives a heading, as GitHub does too."""
    plain = markdown.markdown(title)
    return slugify(re.sub(r"<[^>]+>", "", html.unescape(plain)), "-")


def section(lines, anchor):
    """The lines from the heading with that anchor to the next heading of its
    level or above; fenced code is never read as a heading."""
    start, level, fenced = None, 0, False
    for index, line in enumerate(lines):
        if FENCE.match(line):
            fenced = not fenced
        if fenced:
            continue
        found = HEADING.match(line)
        if not found:
            continue
        if start is None and heading_anchor(found.group(2)) == anchor:
            start, level = index, len(found.group(1))
        elif start is not None and len(found.group(1)) <= level:
            return lines[start:index], level
    if start is None:
        sys.exit(f"readme_page.py: no heading with the anchor {anchor}")
    return lines[start:], level


class ServedOnly(Treeprocessor):
    """Raises the headings so the section's own is h1, keeps the images that
    are served and unwraps links to files that are not."""

    def __init__(self, md, raise_by, images):
        super().__init__(md)
        self.raise_by = raise_by
        self.images = images

    def run(self, root):
        parents = {child: parent for parent in root.iter() for child in parent}
        for element in list(root.iter()):
            if re.fullmatch(r"h[1-6]", element.tag):
                element.tag = f"h{max(1, int(element.tag[1]) - self.raise_by)}"
            elif element.tag == "img" and element.get("src") not in self.images:
                self.unwrap(element, parents, keep_text=False)
            elif element.tag == "a" and not re.match(r"[a-z]+:|#", element.get("href", "")):
                if element.text == element.get("href") and not list(element):
                    # A link that is the file's name: the name, as code.
                    element.tag = "code"
                    element.attrib.clear()
                else:
                    self.unwrap(element, parents, keep_text=True)
        return root

    @staticmethod
    def unwrap(element, parents, keep_text):
        """Puts the element's text and children where it stood."""
        parent = parents[element]
        at = list(parent).index(element)
        before = parent[at - 1] if at > 0 else None
        text = (element.text or "") if keep_text else ""
        children = list(element) if keep_text else []
        tail = element.tail or ""
        parent.remove(element)
        for offset, child in enumerate(children):
            parent.insert(at + offset, child)
        # The text goes after whatever precedes the element, and the tail
        # after the last thing put in its place.
        if before is None:
            parent.text = (parent.text or "") + text
        else:
            before.tail = (before.tail or "") + text
        if children:
            children[-1].tail = (children[-1].tail or "") + tail
        elif before is None:
            parent.text += tail
        else:
            before.tail += tail


class ServedOnlyExtension(markdown.Extension):
    def __init__(self, raise_by, images):
        super().__init__()
        self.raise_by = raise_by
        self.images = images

    def extendMarkdown(self, md):
        # After the inline patterns have made the links (20), before the
        # table of contents gives the headings their ids (5).
        md.treeprocessors.register(ServedOnly(md, self.raise_by, self.images), "served_only", 10)


PAGE = """<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title} · Potential</title>
<link rel="icon" href="data:,">
<style>
body {{ margin: 0; font: 16px/1.5 system-ui, sans-serif; color: #1a1a1a; background: #fff; }}
main {{ max-width: 48rem; margin: 0 auto; padding: 1rem 1.25rem 3rem; }}
.from {{ margin: 0 0 1rem; font-size: 0.875rem; color: #4d4d4d; }}
h1 {{ font-size: 1.6rem; line-height: 1.25; }}
img {{ max-width: 100%; max-height: 32rem; height: auto; border: 1px solid #ccc; }}
pre {{ padding: 0.75rem; background: #f2f2f2; white-space: pre-wrap; font-size: 0.8125rem; }}
pre code {{ font-size: inherit; }}
code {{ font-size: 0.9em; overflow-wrap: anywhere; }}
table {{ border-collapse: collapse; }}
th, td {{ padding: 0.3rem 0.6rem; border: 1px solid #ccc; text-align: left; vertical-align: top; }}
a {{ color: #0645ad; }}
</style>
</head>
<body>
<main>
<p class="from">From the README of Potential. <a href="/">The map</a></p>
{body}
</main>
</body>
</html>
"""


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    readme, anchor, output, images = sys.argv[1], sys.argv[2], sys.argv[3], set(sys.argv[4:])
    with open(readme, encoding="utf-8") as file:
        lines, level = section(file.read().split("\n"), anchor)
    title = HEADING.match(lines[0]).group(2)
    body = markdown.markdown("\n".join(lines), extensions=[
        ServedOnlyExtension(level - 1, images), "toc", "tables", "fenced_code"])
    if f'id="{anchor}"' not in body:
        sys.exit(f"readme_page.py: the page has no anchor {anchor}")
    page_title = html.escape(re.sub(r"[`*_]", "", title), quote=False)
    with open(output, "w", encoding="utf-8") as file:
        file.write(PAGE.format(title=page_title, body=body))


if __name__ == "__main__":
    main()
