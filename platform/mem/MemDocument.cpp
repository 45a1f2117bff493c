// MemDocument.cpp - document.h on the in-memory platform: each rendering is
// recorded whole, and its bytes are a plain text form of the page.
#include "MemDocument.h"

#include "MemPlatform.h"
#include "platform/document.h"

#include <utility>

namespace {

std::vector<Document> documents;
bool renderFails = false;
std::function<void(const Document &)> renderHook;

} // namespace

namespace memdocument {

void Reset() {
    documents.clear();
    renderFails = false;
    renderHook = nullptr;
}

} // namespace memdocument

int RenderPdfDocument(const Document &document, std::string &pdf) {
    pdf.clear();
    if (renderHook) {
        auto hook = renderHook; // the hook may replace itself
        hook(document);
    }
    if (renderFails || document.paper < DOC_PAPER_LOCALE || document.paper > DOC_PAPER_LETTER)
        return -1;
    for (const DocumentLine &line : document.lines)
        if (line.kind < DOC_TITLE || line.kind > DOC_SIGNATURE)
            return -1;
    documents.push_back(document);
    pdf = mem::DocumentBytes(document);
    return 1;
}

namespace mem {

const std::vector<Document> &Documents() {
    return documents;
}

std::string DocumentBytes(const Document &document) {
    std::string text = "%PDF-stand-in " + document.title + "\n";
    for (const DocumentLine &line : document.lines)
        text += std::to_string(line.kind) + " " + line.label + ": " + line.text + "\n";
    return text;
}

void SetDocumentFails(bool fails) {
    renderFails = fails;
}

void SetDocumentHook(std::function<void(const Document &)> hook) {
    renderHook = std::move(hook);
}

} // namespace mem
