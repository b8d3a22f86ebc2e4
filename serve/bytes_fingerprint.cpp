#include "serve/bytes_fingerprint.h"

#include "core/threads/band_loop.h"
#include "core/threads/band_renderer.h"
#include "fields/field_texts.h"
#include "fields/resolved_view.h"
#include "picture/picture_texts.h"
#include "serve/png_bytes.h"
#include "serve/request_key.h"
#include "serve/tile_address.h"

#include <vector>

namespace potential::serve {

std::string BytesFingerprint()
{
    const PictureWindow window = TileAddress{}.Window();
    const fields::ViewResolution resolved =
        fields::ResolveView(fields::FieldTexts{}, window, fields::RecordedTexts::Shortest);
    if (!resolved.view)
        return "unresolved";
    const fields::ResolvedView& view = *resolved.view;
    const PixelPipeline pipeline = MakePixelPipeline(view.parameters, view.sources, window);
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height));
    RenderPicture(DefaultBandRenderer(), pipeline, levels);
    const std::string png = EncodePng(levels, window.width, window.height,
                                      picture::PictureTexts(picture::PictureOfWindow(view.texts, window)));
    // The tag's hex digits without its quotes.
    const std::string tag = EntityTag(png);
    return tag.substr(1, tag.size() - 2);
}

} // namespace potential::serve
