#include "herd/StreamBlocks.h"

#include "data/DataDocument.h"
#include "data/DataStreamDecoder.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

constexpr std::uint8_t FormatVersion = 1;
// zlib's fastest level: an import of a full memory stays well within its
// time, and the blocks still come to about half the data file's size.
constexpr int CompressionLevel = 1;

class Writer {
public:
    explicit Writer(std::size_t expected) { m_bytes.reserve(expected); }
    void byte(std::uint8_t b) { m_bytes.push_back(b); }
    void varint(std::uint64_t v)
    {
        while (v >= 0x80) {
            byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        byte(static_cast<std::uint8_t>(v));
    }
    void zigzag(std::int64_t v)
    {
        varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_p(reinterpret_cast<const std::uint8_t*>(bytes.constData())), m_end(m_p + bytes.size())
    {}
    bool byte(std::uint8_t& b)
    {
        if (m_p >= m_end)
            return m_ok = false;
        b = *m_p++;
        return true;
    }
    bool varint(std::uint64_t& v)
    {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = 0;
            if (!byte(b))
                return false;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                return true;
        }
        return m_ok = false;
    }
    bool zigzag(std::int64_t& v)
    {
        std::uint64_t u = 0;
        if (!varint(u))
            return false;
        v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
        return true;
    }
    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] bool atEnd() const { return m_p == m_end; }
    [[nodiscard]] std::size_t left() const { return static_cast<std::size_t>(m_end - m_p); }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
    bool m_ok = true;
};

template <typename T> void offsets(Writer& w, const std::vector<T>& v)
{
    std::uint64_t previous = 0;
    for (const T x : v) {
        w.varint(static_cast<std::uint64_t>(x) - previous);
        previous = x;
    }
}

template <typename T> void deltas(Writer& w, const std::vector<T>& v)
{
    std::int64_t previous = 0;
    for (const T x : v) {
        w.zigzag(static_cast<std::int64_t>(x) - previous);
        previous = x;
    }
}

template <typename T> bool readOffsets(Reader& r, std::vector<T>& v, std::size_t n)
{
    v.resize(n);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t d = 0;
        if (!r.varint(d))
            return false;
        value += d;
        v[i] = static_cast<T>(value);
    }
    return true;
}

template <typename T> bool readDeltas(Reader& r, std::vector<T>& v, std::size_t n)
{
    v.resize(n);
    std::int64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t d = 0;
        if (!r.zigzag(d))
            return false;
        value += d;
        v[i] = static_cast<T>(value);
    }
    return true;
}

bool readBytes(Reader& r, std::vector<std::uint8_t>& v, std::size_t n)
{
    if (r.left() < n)
        return false;
    v.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        r.byte(v[i]);
    return true;
}

// Collects the decoder's events into blocks by the stream offset at which
// each record and group begins.
struct BlockCollector {
    explicit BlockCollector(StreamBlocks& blocks) : out(blocks) {}

    StreamBlocks& out;
    std::size_t position = 0;
    std::size_t recordBlock = 0;
    std::uint32_t recordOffset = 0;
    std::int64_t recordTime = 0;
    std::size_t groupBlock = 0;
    // The block of the record or group that has begun and not yet ended.
    std::optional<std::size_t> openBlock;

    BlockContent& block(std::size_t k)
    {
        if (out.blocks.size() <= k)
            out.blocks.resize(k + 1);
        BlockContent& b = out.blocks[k];
        if (b.recordOffset.capacity() == 0) {
            // As much as a block of records takes, so that it grows once.
            constexpr std::size_t Records = StreamBlocks::BlockBytes / 13 + 1;
            b.recordOffset.reserve(Records);
            b.recordTime.reserve(Records);
            b.body.reserve(Records);
            b.collar.reserve(Records);
            b.activity.reserve(Records);
            b.headDown.reserve(Records);
            b.headChanges.reserve(Records);
            b.groupOffset.reserve(Records / 2);
            b.groupTime.reserve(Records / 2);
            b.groupStart.reserve(Records / 2);
            b.values.reserve(StreamBlocks::BlockBytes / 4);
        }
        return b;
    }
    void itemAt(std::size_t offset) { position = offset; }
    void recordBegins(int, CivilTime date)
    {
        recordBlock = position / StreamBlocks::BlockBytes;
        recordOffset = static_cast<std::uint32_t>(position % StreamBlocks::BlockBytes);
        recordTime = date.seconds();
        openBlock = recordBlock;
    }
    void recordEnds(const RecordValues& v)
    {
        BlockContent& b = block(recordBlock);
        const bool dated = recordTime >= StreamBlocks::FirstDatedTime;
        b.recordOffset.push_back(recordOffset);
        b.recordTime.push_back(dated ? recordTime : 0);
        b.body.push_back(v.bodyRaw);
        b.collar.push_back(v.collarRaw);
        b.activity.push_back(v.activity);
        b.headDown.push_back(v.headDown);
        b.headChanges.push_back(v.headChanges);
        if (!dated) {
            ++b.undatedRecords;
            ++out.undatedRecords;
        }
        ++out.records;
        openBlock.reset();
    }
    void groupBegins(int, CivilTime date)
    {
        groupBlock = position / StreamBlocks::BlockBytes;
        BlockContent& b = block(groupBlock);
        const bool dated = date.seconds() >= StreamBlocks::FirstDatedTime;
        b.groupOffset.push_back(static_cast<std::uint32_t>(position % StreamBlocks::BlockBytes));
        b.groupTime.push_back(dated ? date.seconds() : 0);
        b.groupStart.push_back(static_cast<std::uint32_t>(b.values.size()));
        if (!dated)
            ++b.undatedGroups;
        openBlock = groupBlock;
    }
    void groupValue(int value)
    {
        out.blocks[groupBlock].values.push_back(static_cast<std::uint8_t>(value));
        ++out.heartRateValues;
    }
    void groupEnds() { openBlock.reset(); }
    void endOfStream() {}
};

} // namespace

std::pair<std::int64_t, std::int64_t> BlockContent::timeSpan() const
{
    std::int64_t first = 0;
    std::int64_t last = -1;
    bool any = false;
    auto take = [&](std::int64_t t) {
        if (!any || t < first)
            first = t;
        if (!any || t > last)
            last = t;
        any = true;
    };
    for (std::size_t i = undatedRecords; i < recordTime.size(); ++i)
        take(recordTime[i]);
    for (std::size_t i = undatedGroups; i < groupTime.size(); ++i)
        take(groupTime[i]);
    return any ? std::pair{first, last} : std::pair<std::int64_t, std::int64_t>{0, -1};
}

QByteArray BlockCodec::encode(const BlockContent& c)
{
    Writer w(c.records() * 12 + c.groups() * 6 + c.values.size() + 32);
    w.byte(FormatVersion);
    w.varint(c.records());
    w.varint(c.undatedRecords);
    w.varint(c.groups());
    w.varint(c.undatedGroups);
    w.varint(c.values.size());
    offsets(w, c.recordOffset);
    deltas(w, c.recordTime);
    deltas(w, c.body);
    deltas(w, c.collar);
    for (const std::uint16_t a : c.activity)
        w.varint(a);
    for (const std::uint8_t h : c.headDown)
        w.byte(h);
    for (const std::uint8_t h : c.headChanges)
        w.byte(h);
    offsets(w, c.groupOffset);
    deltas(w, c.groupTime);
    for (std::size_t g = 0; g < c.groups(); ++g)
        w.varint(c.groupEnd(g) - c.groupStart[g]);
    for (const std::uint8_t v : c.values)
        w.byte(v);
    return qCompress(w.bytes().data(), static_cast<qsizetype>(w.bytes().size()), CompressionLevel);
}

std::optional<BlockContent> BlockCodec::decode(const QByteArray& bytes)
{
    const QByteArray raw = qUncompress(bytes);
    Reader r(raw);
    std::uint8_t format = 0;
    if (!r.byte(format) || format != FormatVersion)
        return std::nullopt;
    std::uint64_t records = 0;
    std::uint64_t undatedRecords = 0;
    std::uint64_t groups = 0;
    std::uint64_t undatedGroups = 0;
    std::uint64_t values = 0;
    if (!r.varint(records) || !r.varint(undatedRecords) || !r.varint(groups) ||
        !r.varint(undatedGroups) || !r.varint(values) || undatedRecords > records ||
        undatedGroups > groups || records > static_cast<std::uint64_t>(raw.size()) ||
        groups > static_cast<std::uint64_t>(raw.size()) ||
        values > static_cast<std::uint64_t>(raw.size()))
        return std::nullopt;
    BlockContent c;
    c.undatedRecords = static_cast<std::uint32_t>(undatedRecords);
    c.undatedGroups = static_cast<std::uint32_t>(undatedGroups);
    if (!readOffsets(r, c.recordOffset, records) || !readDeltas(r, c.recordTime, records) ||
        !readDeltas(r, c.body, records) || !readDeltas(r, c.collar, records))
        return std::nullopt;
    c.activity.resize(records);
    for (std::size_t i = 0; i < records; ++i) {
        std::uint64_t a = 0;
        if (!r.varint(a) || a > 0xFFFF)
            return std::nullopt;
        c.activity[i] = static_cast<std::uint16_t>(a);
    }
    if (!readBytes(r, c.headDown, records) || !readBytes(r, c.headChanges, records) ||
        !readOffsets(r, c.groupOffset, groups) || !readDeltas(r, c.groupTime, groups))
        return std::nullopt;
    c.groupStart.resize(groups);
    std::uint64_t start = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        std::uint64_t n = 0;
        if (!r.varint(n))
            return std::nullopt;
        c.groupStart[g] = static_cast<std::uint32_t>(start);
        start += n;
    }
    if (start != values || !readBytes(r, c.values, values) || !r.atEnd())
        return std::nullopt;
    return c;
}

StreamBlocks StreamBlocks::decode(const DataDocument& document)
{
    StreamBlocks out;
    const auto stream = document.stream();
    out.streamBytes = static_cast<std::uint32_t>(stream.size());
    const std::size_t blockCount = (stream.size() + BlockBytes - 1) / BlockBytes;
    out.blocks.resize(blockCount);

    // A clock far in the past: whatever the decoder dates from it comes
    // before every timestamp a logger can write (years 2000 to 2099).
    BlockCollector collector(out);
    DataStreamDecoder::decode(document, collector,
                              CivilTime::fromSeconds(-(std::int64_t{1} << 50)));
    // The decoder never decodes the last byte.
    const std::size_t decodedEnd = stream.empty() ? 0 : stream.size() - 1;
    out.complete.assign(blockCount, false);
    for (std::size_t k = 0; k < blockCount; ++k)
        out.complete[k] = (k + 1) * BlockBytes <= decodedEnd && collector.openBlock != k;

    const std::size_t chunks = (stream.size() + ChunkBytes - 1) / ChunkBytes;
    out.chunkHashes.reserve(static_cast<qsizetype>(chunks * HashBytes));
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t from = c * ChunkBytes;
        const std::size_t length = std::min<std::size_t>(ChunkBytes, stream.size() - from);
        out.chunkHashes.append(hash(stream.data() + from, length));
    }
    return out;
}

QByteArray StreamBlocks::blockHashes(std::size_t block) const
{
    const auto from = static_cast<qsizetype>(block * ChunksPerBlock * HashBytes);
    return chunkHashes.mid(from, ChunksPerBlock * HashBytes);
}

QByteArray StreamBlocks::hash(const std::uint8_t* data, std::size_t length)
{
    QCryptographicHash h(QCryptographicHash::Blake2b_160);
    h.addData(QByteArrayView(data, static_cast<qsizetype>(length)));
    return h.result().left(HashBytes);
}
