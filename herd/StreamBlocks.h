#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

class DataDocument;

// A session's data stream is stored decoded, in blocks of fixed stream
// positions: block k holds the records and heart-rate groups whose first
// byte lies at stream offsets [k * BlockBytes, (k + 1) * BlockBytes). The
// key is therefore the same however a session was downloaded, and a later,
// longer download of the session changes only the last block it had (the
// partial one) and adds new ones.
//
// Beside the decoded values each block keeps a short hash of every
// ChunkBytes-long piece of the raw stream that starts in it (the last piece
// may be shorter), so that a download whose bytes disagree with what is
// stored is found without keeping the raw bytes.

// The records and groups of one block, one array per field, in stream order.
struct BlockContent {
    // Records: offset of the record's first byte from the block's start;
    // the logger's time (seconds, its local clock); the values.
    std::vector<std::uint32_t> recordOffset;
    std::vector<std::int64_t> recordTime;
    std::vector<std::int16_t> body;
    std::vector<std::int16_t> collar;
    std::vector<std::uint16_t> activity;
    std::vector<std::uint8_t> headDown;
    std::vector<std::uint8_t> headChanges;
    // The first `undatedRecords` records come before the stream's first
    // timestamp: the decoder dated them from the PC's clock, so they have no
    // time of their own and stay off the timeline.
    std::uint32_t undatedRecords = 0;

    // Heart-rate groups: offset, time (that of the record before), and
    // where each group's values begin in `values`.
    std::vector<std::uint32_t> groupOffset;
    std::vector<std::int64_t> groupTime;
    std::vector<std::uint32_t> groupStart;
    std::vector<std::uint8_t> values;
    std::uint32_t undatedGroups = 0;

    [[nodiscard]] std::size_t records() const { return recordOffset.size(); }
    [[nodiscard]] std::size_t groups() const { return groupOffset.size(); }
    [[nodiscard]] std::uint32_t groupEnd(std::size_t group) const
    {
        return group + 1 < groupStart.size() ? groupStart[group + 1]
                                             : static_cast<std::uint32_t>(values.size());
    }
    // The logger times of the dated records and groups; {0, -1} when none.
    [[nodiscard]] std::pair<std::int64_t, std::int64_t> timeSpan() const;

    bool operator==(const BlockContent&) const = default;
};

namespace BlockCodec {
// The columns, delta-coded and compressed.
[[nodiscard]] QByteArray encode(const BlockContent& content);
// Nothing when the bytes are not a block this program wrote.
[[nodiscard]] std::optional<BlockContent> decode(const QByteArray& bytes);
} // namespace BlockCodec

// One download's stream, decoded once with the one stream decoder and cut
// into blocks, with its chunk hashes.
struct StreamBlocks {
    static constexpr std::uint32_t BlockBytes = 65536;
    static constexpr std::uint32_t ChunkBytes = 1024;
    static constexpr std::uint32_t ChunksPerBlock = BlockBytes / ChunkBytes;
    static constexpr int HashBytes = 8;

    std::uint32_t streamBytes = 0;
    std::vector<BlockContent> blocks;
    // Whether no longer download of the session can add to a block: the
    // stream goes on past it and nothing that begins in it is still open.
    std::vector<bool> complete;
    // HashBytes for each chunk of the stream, in order.
    QByteArray chunkHashes;

    std::size_t records = 0;
    std::size_t undatedRecords = 0;
    std::size_t heartRateValues = 0;

    static StreamBlocks decode(const DataDocument& document);

    // The hashes of the chunks that start in block `block`.
    [[nodiscard]] QByteArray blockHashes(std::size_t block) const;
    // The hash of stream bytes [from, to): what a chunk of that extent hashes to.
    static QByteArray hash(const std::uint8_t* data, std::size_t length);

    // Times before this are the decoder's PC-clock dates of records that
    // came before any timestamp (it is given a clock far in the past).
    static constexpr std::int64_t FirstDatedTime = 0;
};
