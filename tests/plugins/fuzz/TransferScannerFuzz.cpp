// libFuzzer target of the transfer-file scanner, built and run by scripts/fuzz-transfer (never by the
// test suite). Each input is read twice: whole, and handed out in pieces of sizes drawn from the input
// with a refill chunk of a few bytes, so that every token gets cut somewhere. The two readings must
// agree token by token, error and place included; the sanitizers watch both.
#include "../ScannerTrace.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    QBuffer whole;
    whole.setData(bytes);
    whole.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const QString expected = ScanTrace(&whole);

    // The piece sizes and the chunk come from the input's own hash: the same input, the same cuts.
    std::uint64_t state = 0x9E3779B97F4A7C15ull ^ size;
    for (std::size_t i = 0; i < size; ++i)
        state = (state ^ data[i]) * 0x100000001B3ull;
    const auto draw = [&state](std::uint64_t range) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state % range;
    };
    std::vector<qint64> pieces(1 + draw(16));
    for (qint64 &piece : pieces)
        piece = 1 + qint64(draw(draw(4) == 0 ? 64 : 5));
    const qsizetype chunk = 1 + qsizetype(draw(8));
    TPieceDevice device(bytes, pieces);
    const QString found = ScanTrace(&device, chunk);

    if (found != expected) {
        std::fprintf(stderr, "read whole:\n%s\nread in pieces (chunk %lld):\n%s\n", qPrintable(expected),
                     static_cast<long long>(chunk), qPrintable(found));
        std::abort();
    }
    return 0;
}
