// Feeds arbitrary bytes to both directions of the form-file converter.
// Properties checked, besides "no crash, no hang, no sanitizer report":
// - binary input either converts to text or throws; text it gives converts
//   back to binary, and that binary gives the very same text again;
// - text input either converts to binary or throws; binary it gives converts
//   to text, and that text gives the very same binary again.
#include "platform/Exception.h"
#include "platform/Formconvert.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Broken(const char* what, const QByteArray& detail)
{
    std::fprintf(stderr, "%s\n%s\n", what, detail.constData());
    std::abort();
}

void CheckBinaryDirection(const QByteArray& input)
{
    TFormFileFormat format = TFormFileFormat::Unknown;
    QByteArray text;
    try {
        text = FormResourceToText(input, format);
    } catch (const Exception&) {
        if (format != TFormFileFormat::Unknown)
            Broken("format set although the conversion failed", {});
        return;
    }
    if (format != TFormFileFormat::Binary)
        return;
    QByteArray resource;
    try {
        resource = FormTextToResource(text);
    } catch (const Exception& error) {
        Broken(error.what(), text);
    }
    TFormFileFormat againFormat = TFormFileFormat::Unknown;
    const QByteArray again = FormResourceToText(resource, againFormat);
    if (againFormat != TFormFileFormat::Binary || again != text)
        Broken("text -> binary -> text changed the text", text + "\n----\n" + again);
}

void CheckTextDirection(const QByteArray& input)
{
    QByteArray resource;
    try {
        resource = FormTextToResource(input);
    } catch (const Exception&) {
        return;
    }
    TFormFileFormat format = TFormFileFormat::Unknown;
    QByteArray text;
    try {
        text = FormResourceToText(resource, format);
    } catch (const Exception& error) {
        Broken(error.what(), input);
    }
    if (format != TFormFileFormat::Binary || FormTextToResource(text) != resource)
        Broken("binary -> text -> binary changed the binary", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckBinaryDirection(input);
    CheckTextDirection(input);
    return 0;
}
