#include "view/PageWriter.h"

#include "view/HtmlText.h"
#include "view/PageAssets.h"
#include "view/PageData.h"

namespace view {

namespace {

// An SVG document as an element of the page: from its <svg> tag on.
std::string_view InlineSvg(std::string_view svg) {
    const std::size_t at = svg.find("<svg");
    return at == svg.npos ? std::string_view() : svg.substr(at);
}

}  // namespace

void WritePage(const ViewModel& model, std::ostream& out) {
    const PageData data = EncodePageData(model);
    const std::string title = HtmlText(model.title);
    // The skeleton names each part as @NAME@; the parts are written in its place.
    const std::string_view page = assets::PageHtml;
    std::size_t at = 0;
    while (at < page.size()) {
        const std::size_t open = page.find('@', at);
        const std::size_t close = open == page.npos ? page.npos : page.find('@', open + 1);
        if (close == page.npos) {
            out << page.substr(at);
            break;
        }
        out << page.substr(at, open - at);
        const std::string_view name = page.substr(open + 1, close - open - 1);
        if (name == "TITLE") {
            out << title;
        } else if (name == "STYLE") {
            out << assets::PageCss;
        } else if (name == "SCRIPT") {
            out << assets::PageJs;
        } else if (name == "HEADER") {
            out << data.header;
        } else if (name == "DATA") {
            out << data.blob;
        } else if (name == "NOTE") {
            if (!model.readerNote.empty()) {
                out << "\n  <p id=\"reader-note\">" << HtmlText(model.readerNote) << "</p>";
            }
        } else if (name == "TIMING") {
            out << InlineSvg(model.timingPicture);
        } else {
            out << page.substr(open, close - open);  // not a part: a plain '@'
            at = close;
            continue;
        }
        at = close + 1;
    }
}

}  // namespace view
