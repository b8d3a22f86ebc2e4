-- wrk script: asks for the paths in the file given after "--", one after
-- another from a different start in each thread; with a second column (an
-- entity tag) it sends If-None-Match, to measure 304 answers. The threads
-- start half the list apart (with two of them, as the runs use), so no two
-- ask for one tile at once: the server makes a tile asked for twice in
-- flight only once, and cold tiles would otherwise count some tiles twice.
local paths = {}
local tags = {}
local next_path = 1

function init(args)
  for line in io.lines(args[1]) do
    local path, tag = line:match("^(%S+)%s*(.*)$")
    if path then
      paths[#paths + 1] = path
      tags[#tags + 1] = tag
    end
  end
  next_path = (id or 0) * math.floor(#paths / 2) % #paths + 1
end

function setup(thread)
  thread:set("id", setup_count or 0)
  setup_count = (setup_count or 0) + 1
end

function request()
  local i = next_path
  next_path = next_path % #paths + 1
  local headers = {}
  if tags[i] ~= "" then
    headers["If-None-Match"] = tags[i]
  end
  return wrk.format("GET", paths[i], headers)
end
