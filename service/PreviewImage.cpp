/*
 * Generates small preview pictures in memory. PreviewPng and PreviewGif draw the same 64 by 48
 * pattern for a number, while NoPictureGif draws a framed cross. Shade picks a palette index for
 * each pixel and Colour turns it into RGB. The PNG writer builds chunks with their CRC; the GIF
 * writer emits uncompressed LZW codes in sub-blocks.
 */
#include "service/PreviewImage.h"

#include <QtEndian>

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr int Width = 64;
constexpr int Height = 48;

struct TRgb
{
    std::uint8_t R;
    std::uint8_t G;
    std::uint8_t B;
};

TRgb Colour(int number, int shade)
{
    // Each channel lies in 40..239; number 0 with shade 0 gives (40, 47, 91).
    const auto mix = [](int base, int step) { return std::uint8_t((base * 37 + step * 53) % 200 + 40); };
    return TRgb{mix(number, shade), mix(number / 3 + 11, shade * 2), mix(number / 7 + 23, shade * 3)};
}

// Diagonal bands with a frame: enough to tell two previews apart.
int Shade(int number, int x, int y)
{
    if (x == 0 || y == 0 || x == Width - 1 || y == Height - 1)
        return 15;
    // For a non-negative number, the result inside the frame is 0..14, so 15 marks only the frame
    // and every index fits 16 colours. Example, number 0: (7,1) gives 8/6 = 1, plus 1 because 7*1
    // is divisible by 7, so 2.
    return ((x + y + number) / 6 + (x * y % 7 == 0 ? 1 : 0)) % 15;
}

std::uint32_t Crc32(const QByteArray &bytes)
{
    // The lookup table is built on the first call and reused for every chunk after.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Starts from all ones and is inverted at the end, as the PNG chunk CRC requires.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ std::uint8_t(byte)) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void AppendBigEndian32(QByteArray &out, std::uint32_t value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void AppendLittleEndian16(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void AppendPngChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    // The CRC covers type and data, while the length field counts only the data.
    QByteArray typed(type, 4);
    typed.append(data);
    AppendBigEndian32(out, std::uint32_t(data.size()));
    out.append(typed);
    AppendBigEndian32(out, Crc32(typed));
}

// GIF image data without real compression: literal codes only, with a clear
// code often enough that the code width never grows past 5 bits. Any
// decoder reads it; the pictures are small enough not to care.
QByteArray GifImage(int width, int height, const std::vector<std::uint8_t> &pixels, const std::array<TRgb, 16> &palette)
{
    QByteArray gif("GIF89a");
    AppendLittleEndian16(gif, width);
    AppendLittleEndian16(gif, height);
    gif.append(char(0xF3)); // global table of 16 colours, 8-bit colour resolution
    gif.append(char(0));
    gif.append(char(0));
    for (const TRgb &colour : palette) {
        gif.append(char(colour.R));
        gif.append(char(colour.G));
        gif.append(char(colour.B));
    }
    gif.append(char(0x2C));
    AppendLittleEndian16(gif, 0);
    AppendLittleEndian16(gif, 0);
    AppendLittleEndian16(gif, width);
    AppendLittleEndian16(gif, height);
    gif.append(char(0));
    gif.append(char(4)); // minimum code size for 16 colours

    constexpr int ClearCode = 16;
    constexpr int EndCode = 17;
    constexpr int CodeBits = 5;
    constexpr int LiteralsPerClear = 12;
    QByteArray codes;
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    const auto put = [&](int code) {
        // Fewer than 8 bits wait before a code is added, so at most 12 are held and the 32-bit
        // buffer never overflows.
        bitBuffer |= std::uint32_t(code) << bitCount;
        bitCount += CodeBits;
        while (bitCount >= 8) {
            codes.append(char(bitBuffer & 0xFF));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Codes 16 and 17 are reserved, so table entries start at 18. After a clear the decoder
        // adds one entry per literal except the first, so 12 literals reach entry 28. The next
        // code, 29, stays below the 32 that would widen codes to 6 bits.
        if (i % LiteralsPerClear == 0)
            put(ClearCode);
        put(pixels[i]);
    }
    put(EndCode);
    // The final partial byte, its unused high bits zero.
    if (bitCount > 0)
        codes.append(char(bitBuffer & 0xFF));

    // Image data goes out in sub-blocks of at most 255 bytes, each prefixed by its length.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const qsizetype length = qMin<qsizetype>(255, codes.size() - at);
        gif.append(char(length));
        gif.append(codes.constData() + at, length);
    }
    gif.append(char(0));
    gif.append(char(0x3B));
    return gif;
}

} // namespace

QByteArray PreviewPng(int number)
{
    QByteArray raw;
    // Each row is one filter byte then three bytes per pixel: 48 rows of 193 bytes, 9264 in all.
    raw.reserve(Height * (1 + Width * 3));
    for (int y = 0; y < Height; ++y) {
        raw.append(char(0)); // no filter
        for (int x = 0; x < Width; ++x) {
            const TRgb colour = Colour(number, Shade(number, x, y));
            raw.append(char(colour.R));
            raw.append(char(colour.G));
            raw.append(char(colour.B));
        }
    }
    QByteArray header;
    AppendBigEndian32(header, Width);
    AppendBigEndian32(header, Height);
    header.append(char(8)); // bit depth
    header.append(char(2)); // true colour
    // Compression, filter and interlace methods, all 0.
    header.append(char(0));
    header.append(char(0));
    header.append(char(0));

    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    AppendPngChunk(png, "IHDR", header);
    // qCompress gives a zlib stream after its own four-byte length.
    AppendPngChunk(png, "IDAT", qCompress(raw).mid(4));
    AppendPngChunk(png, "IEND", {});
    return png;
}

QByteArray PreviewGif(int number)
{
    std::array<TRgb, 16> palette{};
    for (int shade = 0; shade < 16; ++shade)
        palette[std::size_t(shade)] = Colour(number, shade);
    std::vector<std::uint8_t> pixels;
    pixels.reserve(Width * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x)
            pixels.push_back(std::uint8_t(Shade(number, x, y)));
    }
    return GifImage(Width, Height, pixels, palette);
}

QByteArray NoPictureGif()
{
    constexpr int Size = 19;
    std::array<TRgb, 16> palette{};
    // Index 0 is the background, 1 the frame and 2 the diagonals; the unused entries keep the
    // background colour.
    palette.fill(TRgb{255, 255, 255});
    palette[1] = TRgb{160, 160, 160};
    palette[2] = TRgb{200, 40, 40};
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const bool frame = x == 0 || y == 0 || x == Size - 1 || y == Size - 1;
            const bool cross = x == y || x == Size - 1 - y;
            pixels.push_back(frame ? 1 : cross ? 2 : 0);
        }
    }
    return GifImage(Size, Size, pixels, palette);
}
