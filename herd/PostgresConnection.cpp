#include "herd/PostgresConnection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QUrl>
#include <QtEndian>

#include <libpq-fe.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <poll.h>

namespace {

// Type OIDs of the built-in types (fixed in PostgreSQL's catalog).
enum TypeOid : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    Float4Oid = 700,
    Float8Oid = 701,
    UnknownOid = 705,
    BpcharOid = 1042,
    VarcharOid = 1043,
    NumericOid = 1700,
};

bool isTextType(Oid type)
{
    return type == TextOid || type == VarcharOid || type == BpcharOid || type == NameOid ||
           type == UnknownOid;
}

// libpq's messages, made one line.
QString oneLine(const char* message)
{
    QString text = QString::fromUtf8(message != nullptr ? message : "").trimmed();
    text.replace(QLatin1String("\n\t"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1String(" "));
    return text.simplified();
}

template <typename T> T bigEndian(const char* p)
{
    return qFromBigEndian<T>(p);
}

// A value of type numeric (binary form): its integer part and its value.
std::pair<std::int64_t, double> numericValue(const char* p, int length)
{
    if (length < 8)
        return {0, 0.0};
    const int digits = bigEndian<std::int16_t>(p);
    const int weight = bigEndian<std::int16_t>(p + 2);
    const auto sign = bigEndian<std::uint16_t>(p + 4);
    if (sign == 0xC000 || length < 8 + 2 * digits)
        return {0, std::nan("")};
    std::int64_t whole = 0;
    double value = 0;
    for (int k = 0; k <= weight; ++k)
        whole = whole * 10000 + (k < digits ? bigEndian<std::int16_t>(p + 8 + 2 * k) : 0);
    for (int i = 0; i < digits; ++i)
        value += bigEndian<std::int16_t>(p + 8 + 2 * i) * std::pow(10000.0, weight - i);
    return sign == 0x4000 ? std::pair{-whole, -value} : std::pair{whole, value};
}

struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

} // namespace

// --- Parameters --------------------------------------------------------------

struct PostgresConnection::Parameters {
    std::vector<QByteArray> values;
    std::vector<int> formats; // 0 text, 1 binary
    std::vector<Oid> types;   // 0: the server infers it
    std::vector<bool> null;

    void resize(int count)
    {
        const auto n = static_cast<std::size_t>(count);
        values.assign(n, {});
        formats.assign(n, 0);
        types.assign(n, 0);
        null.assign(n, true);
    }
    void set(int index, QByteArray value, int format, Oid type)
    {
        const auto i = static_cast<std::size_t>(index - 1);
        values[i] = std::move(value);
        formats[i] = format;
        types[i] = type;
        null[i] = false;
    }
    void setNull(int index)
    {
        const auto i = static_cast<std::size_t>(index - 1);
        values[i].clear();
        null[i] = true;
    }
};

namespace {

// The values of a result's current row, decoded from their binary form.
class ResultRow {
public:
    void set(PGresult* result, int row)
    {
        m_result = result;
        m_row = row;
    }
    [[nodiscard]] bool isNull(int column) const
    {
        return m_result == nullptr || column < 0 || column >= PQnfields(m_result) ||
               PQgetisnull(m_result, m_row, column) != 0;
    }
    [[nodiscard]] HerdStatement::Value type(int column) const
    {
        using Value = HerdStatement::Value;
        if (isNull(column))
            return Value::Null;
        switch (PQftype(m_result, column)) {
        case Int8Oid:
        case Int4Oid:
        case Int2Oid:
        case BoolOid:
            return Value::Integer;
        case Float4Oid:
        case Float8Oid:
            return Value::Real;
        case NumericOid: {
            const char* v = PQgetvalue(m_result, m_row, column);
            const int scale =
                PQgetlength(m_result, m_row, column) >= 8 ? bigEndian<std::int16_t>(v + 6) : 0;
            return scale == 0 ? Value::Integer : Value::Real;
        }
        case ByteaOid:
            return Value::Blob;
        default:
            return Value::Text;
        }
    }
    [[nodiscard]] std::int64_t integer(int column) const
    {
        if (isNull(column))
            return 0;
        const char* v = PQgetvalue(m_result, m_row, column);
        const int length = PQgetlength(m_result, m_row, column);
        switch (PQftype(m_result, column)) {
        case Int8Oid:
            return bigEndian<std::int64_t>(v);
        case Int4Oid:
            return bigEndian<std::int32_t>(v);
        case Int2Oid:
            return bigEndian<std::int16_t>(v);
        case BoolOid:
            return v[0] != 0 ? 1 : 0;
        case Float8Oid:
        case Float4Oid:
            return static_cast<std::int64_t>(real(column));
        case NumericOid:
            return numericValue(v, length).first;
        default:
            return QByteArray(v, length).trimmed().toLongLong();
        }
    }
    [[nodiscard]] double real(int column) const
    {
        if (isNull(column))
            return 0;
        const char* v = PQgetvalue(m_result, m_row, column);
        const int length = PQgetlength(m_result, m_row, column);
        switch (PQftype(m_result, column)) {
        case Float8Oid:
            return std::bit_cast<double>(bigEndian<std::uint64_t>(v));
        case Float4Oid:
            return std::bit_cast<float>(bigEndian<std::uint32_t>(v));
        case NumericOid:
            return numericValue(v, length).second;
        case Int8Oid:
        case Int4Oid:
        case Int2Oid:
        case BoolOid:
            return static_cast<double>(integer(column));
        default:
            return QByteArray(v, length).trimmed().toDouble();
        }
    }
    [[nodiscard]] QByteArray bytes(int column) const
    {
        if (isNull(column))
            return {};
        const Oid type = PQftype(m_result, column);
        if (type == ByteaOid || isTextType(type))
            return QByteArray(PQgetvalue(m_result, m_row, column),
                              PQgetlength(m_result, m_row, column));
        switch (this->type(column)) {
        case HerdStatement::Value::Integer:
            return QByteArray::number(integer(column));
        case HerdStatement::Value::Real:
            return QByteArray::number(real(column), 'g', 17);
        default:
            return QByteArray(PQgetvalue(m_result, m_row, column),
                              PQgetlength(m_result, m_row, column));
        }
    }

private:
    PGresult* m_result = nullptr;
    int m_row = 0;
};

class PgStatement : public HerdStatement {
public:
    PgStatement(PostgresConnection& connection, std::weak_ptr<PostgresConnection*> owner,
                QByteArray sql, int parameters, bool isSelect)
        : m_connection(connection), m_owner(std::move(owner)), m_sql(std::move(sql)),
          m_count(parameters), m_isSelect(isSelect)
    {
        m_parameters.resize(m_count);
    }
    ~PgStatement() override
    {
        if (!m_name.isEmpty())
            if (const auto owner = m_owner.lock())
                (*owner)->forgetPrepared(m_name, m_generation);
    }
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    void bindNull(int index) override
    {
        if (inRange(index))
            m_parameters.setNull(index);
    }
    void bindInt(int index, std::int64_t value) override
    {
        if (inRange(index))
            m_parameters.set(index, QByteArray::number(static_cast<qlonglong>(value)), 0, Int8Oid);
    }
    void bindDouble(int index, double value) override
    {
        if (inRange(index))
            m_parameters.set(index, QByteArray::number(value, 'g', 17), 0, Float8Oid);
    }
    void bindText(int index, const QString& value) override
    {
        if (inRange(index))
            m_parameters.set(index, value.toUtf8(), 0, TextOid);
    }
    void bindBlob(int index, const QByteArray& value) override
    {
        if (inRange(index))
            m_parameters.set(index, value, 1, ByteaOid);
    }

    bool next() override
    {
        switch (m_state) {
        case State::Fresh: {
            m_result.reset(m_connection.run(m_sql, m_parameters, m_isSelect,
                                            m_runs > 0 ? &m_name : nullptr, &m_generation));
            ++m_runs;
            if (!m_result) {
                m_state = State::Failed;
                return false;
            }
            m_rows = PQntuples(m_result.get());
            m_row = 0;
            m_state = State::Rows;
            break;
        }
        case State::Rows:
            ++m_row;
            break;
        case State::Done:
        case State::Failed:
            return false;
        }
        if (m_row < m_rows) {
            m_current.set(m_result.get(), m_row);
            return true;
        }
        m_state = State::Done;
        return false;
    }
    [[nodiscard]] bool succeeded() const override { return m_state != State::Failed; }

    [[nodiscard]] Value valueType(int column) const override { return m_current.type(column); }
    [[nodiscard]] bool isNull(int column) const override { return m_current.isNull(column); }
    [[nodiscard]] std::int64_t intValue(int column) const override
    {
        return m_current.integer(column);
    }
    [[nodiscard]] double doubleValue(int column) const override { return m_current.real(column); }
    [[nodiscard]] QString textValue(int column) const override
    {
        return QString::fromUtf8(m_current.bytes(column));
    }
    [[nodiscard]] QByteArray blobValue(int column) const override
    {
        return m_current.bytes(column);
    }

    void reset() override
    {
        m_result.reset();
        m_current.set(nullptr, 0);
        m_parameters.resize(m_count);
        m_state = State::Fresh;
    }

private:
    enum class State { Fresh, Rows, Done, Failed };

    bool inRange(int index)
    {
        if (index >= 1 && index <= m_count)
            return true;
        m_state = State::Failed;
        m_connection.fail(
            HerdConnection::Failure::Other,
            QCoreApplication::translate("PostgresConnection", "parameter %1 of a statement with %2")
                .arg(index)
                .arg(m_count));
        return false;
    }

    PostgresConnection& m_connection;
    std::weak_ptr<PostgresConnection*> m_owner;
    QByteArray m_sql;
    int m_count;
    bool m_isSelect;
    PostgresConnection::Parameters m_parameters;
    Result m_result;
    ResultRow m_current;
    int m_rows = 0;
    int m_row = 0;
    int m_runs = 0;
    State m_state = State::Fresh;
    QByteArray m_name;
    std::uint64_t m_generation = 0;
};

// The rows of a query as a binary COPY to this side sends them, one at a
// time: no result of them all is built, here or in libpq. Columns of
// integers (or NULL); parameters bound as integers, written into the COPY's
// query as literals (COPY takes no parameters).
class PgStream : public HerdStatement {
public:
    PgStream(PostgresConnection& connection, std::weak_ptr<PostgresConnection*> owner, QString sql,
             int parameters)
        : m_connection(connection), m_owner(std::move(owner)), m_sql(std::move(sql)),
          m_values(static_cast<std::size_t>(parameters))
    {}
    ~PgStream() override { drain(); }
    PgStream(const PgStream&) = delete;
    PgStream& operator=(const PgStream&) = delete;

    void bindNull(int index) override { refuse(index); }
    void bindInt(int index, std::int64_t value) override
    {
        if (index >= 1 && static_cast<std::size_t>(index) <= m_values.size())
            m_values[static_cast<std::size_t>(index - 1)] = value;
        else
            refuse(index);
    }
    void bindDouble(int index, double) override { refuse(index); }
    void bindText(int index, const QString&) override { refuse(index); }
    void bindBlob(int index, const QByteArray&) override { refuse(index); }

    bool next() override
    {
        if (m_state == State::Fresh && !start())
            return false;
        if (m_state != State::Rows)
            return false;
        for (;;) {
            char* data = nullptr;
            int length = 0;
            bool failed = false;
            m_data.reset();
            m_fields.clear();
            if (!m_connection.copyOutNext(&data, &length, &failed)) {
                m_state = failed ? State::Failed : State::Done;
                return false;
            }
            m_data.reset(data);
            bool trailer = false;
            if (!parse(data, length, &trailer)) {
                m_connection.fail(HerdConnection::Failure::Other,
                                  QCoreApplication::translate(
                                      "PostgresConnection",
                                      "the server sent rows in a form this program cannot read"));
                drain();
                m_state = State::Failed;
                return false;
            }
            if (!trailer)
                return true;
        }
    }
    [[nodiscard]] bool succeeded() const override { return m_state != State::Failed; }

    [[nodiscard]] Value valueType(int column) const override
    {
        return isNull(column) ? Value::Null : Value::Integer;
    }
    [[nodiscard]] bool isNull(int column) const override
    {
        return column < 0 || static_cast<std::size_t>(column) >= m_fields.size() ||
               m_fields[static_cast<std::size_t>(column)].second < 0;
    }
    [[nodiscard]] std::int64_t intValue(int column) const override
    {
        if (isNull(column))
            return 0;
        const auto& [value, length] = m_fields[static_cast<std::size_t>(column)];
        switch (length) {
        case 8:
            return bigEndian<std::int64_t>(value);
        case 4:
            return bigEndian<std::int32_t>(value);
        default:
            return bigEndian<std::int16_t>(value);
        }
    }
    [[nodiscard]] double doubleValue(int column) const override
    {
        return static_cast<double>(intValue(column));
    }
    [[nodiscard]] QString textValue(int column) const override
    {
        return isNull(column) ? QString() : QString::number(intValue(column));
    }
    [[nodiscard]] QByteArray blobValue(int column) const override
    {
        return isNull(column) ? QByteArray() : QByteArray::number(intValue(column));
    }

    void reset() override
    {
        drain();
        m_data.reset();
        m_fields.clear();
        std::fill(m_values.begin(), m_values.end(), std::nullopt);
        m_header = true;
        m_state = State::Fresh;
    }

private:
    enum class State { Fresh, Rows, Done, Failed };
    struct Free {
        void operator()(char* p) const { PQfreemem(p); }
    };

    bool start()
    {
        std::vector<std::int64_t> values;
        for (const auto& v : m_values) {
            if (!v) {
                refuse(static_cast<int>(values.size()) + 1);
                return false;
            }
            values.push_back(*v);
        }
        QByteArray query;
        PostgresConnection::withIntegerLiterals(m_sql, values, &query);
        if (!m_connection.copyStart("COPY (" + query + ") TO STDOUT (FORMAT binary)", false)) {
            m_state = State::Failed;
            return false;
        }
        m_state = State::Rows;
        return true;
    }

    // One message of the COPY: the file header before the first row, then
    // one row (or the end mark), each value an integer of 2, 4 or 8 bytes.
    bool parse(const char* p, int length, bool* trailer)
    {
        const char* const end = p + length;
        if (m_header) {
            static constexpr char Signature[] = "PGCOPY\n\377\r\n"; // and its '\0'
            if (end - p < 19 || std::memcmp(p, Signature, sizeof Signature) != 0)
                return false;
            const auto extension = bigEndian<std::int32_t>(p + 15);
            if (extension < 0 || end - p < 19 + extension)
                return false;
            p += 19 + extension;
            m_header = false;
        }
        if (end - p < 2)
            return false;
        const auto fields = bigEndian<std::int16_t>(p);
        p += 2;
        *trailer = fields == -1;
        for (int i = 0; i < fields; ++i) {
            if (end - p < 4)
                return false;
            const auto size = bigEndian<std::int32_t>(p);
            p += 4;
            if (size != -1 && size != 2 && size != 4 && size != 8)
                return false;
            if (size > 0 && end - p < size)
                return false;
            m_fields.emplace_back(p, size);
            p += std::max(size, 0);
        }
        return fields >= -1 && p == end;
    }

    // Reads what is left of a COPY that was not read to its end, so that
    // the connection can go on.
    void drain()
    {
        if (m_state != State::Rows || m_owner.expired())
            return;
        char* data = nullptr;
        int length = 0;
        bool failed = false;
        while (m_connection.copyOutNext(&data, &length, &failed))
            PQfreemem(data);
        m_state = failed ? State::Failed : State::Done;
    }

    void refuse(int index)
    {
        m_state = State::Failed;
        m_connection.fail(HerdConnection::Failure::Other,
                          QCoreApplication::translate("PostgresConnection",
                                                      "parameter %1 of a query of many rows is "
                                                      "not an integer")
                              .arg(index));
    }

    PostgresConnection& m_connection;
    std::weak_ptr<PostgresConnection*> m_owner;
    QString m_sql;
    std::vector<std::optional<std::int64_t>> m_values;
    std::unique_ptr<char, Free> m_data;
    std::vector<std::pair<const char*, int>> m_fields; // into m_data; length -1: NULL
    bool m_header = true;
    State m_state = State::Fresh;
};

// The values of one row of a bulk insert, as bound.
class RowValues : public HerdStatement {
public:
    struct Field {
        Value kind = Value::Null;
        std::int64_t integer = 0;
        double real = 0;
        QByteArray bytes;
    };

    explicit RowValues(std::size_t columns) : m_fields(columns) {}

    void bindNull(int index) override { field(index) = {}; }
    void bindInt(int index, std::int64_t value) override
    {
        Field& f = field(index);
        f.kind = Value::Integer;
        f.integer = value;
    }
    void bindDouble(int index, double value) override
    {
        Field& f = field(index);
        f.kind = Value::Real;
        f.real = value;
    }
    void bindText(int index, const QString& value) override
    {
        Field& f = field(index);
        f.kind = Value::Text;
        f.bytes = value.toUtf8();
    }
    void bindBlob(int index, const QByteArray& value) override
    {
        Field& f = field(index);
        f.kind = Value::Blob;
        f.bytes = value;
    }
    bool next() override { return false; }
    [[nodiscard]] bool succeeded() const override { return !m_badIndex; }
    [[nodiscard]] Value valueType(int) const override { return Value::Null; }
    [[nodiscard]] bool isNull(int) const override { return true; }
    [[nodiscard]] std::int64_t intValue(int) const override { return 0; }
    [[nodiscard]] double doubleValue(int) const override { return 0; }
    [[nodiscard]] QString textValue(int) const override { return {}; }
    [[nodiscard]] QByteArray blobValue(int) const override { return {}; }
    void reset() override
    {
        for (Field& f : m_fields)
            f = {};
    }

    [[nodiscard]] const std::vector<Field>& fields() const { return m_fields; }
    [[nodiscard]] bool badIndex() const { return m_badIndex; }

private:
    Field& field(int index)
    {
        if (index < 1 || static_cast<std::size_t>(index) > m_fields.size()) {
            m_badIndex = true;
            return m_spare;
        }
        return m_fields[static_cast<std::size_t>(index - 1)];
    }

    std::vector<Field> m_fields;
    Field m_spare;
    bool m_badIndex = false;
};

template <typename T> void appendBigEndian(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// Rows in COPY's binary form, sent in pieces of a few MiB.
class PgBulkInsert : public HerdBulkInsert {
public:
    PgBulkInsert(PostgresConnection& connection, QByteArray copy, QByteArray after,
                 std::vector<Oid> types, QStringList columns)
        : m_connection(connection), m_copy(std::move(copy)), m_after(std::move(after)),
          m_types(std::move(types)), m_columns(std::move(columns)), m_row(m_types.size())
    {
        m_buffer.reserve(Piece + 65536);
        m_buffer.append("PGCOPY\n\377\r\n\0", 11);
        appendBigEndian<std::int32_t>(m_buffer, 0); // flags
        appendBigEndian<std::int32_t>(m_buffer, 0); // header extension
    }

    HerdStatement& row() override { return m_row; }

    bool add() override
    {
        if (!m_ok)
            return false;
        if (m_row.badIndex()) {
            m_connection.fail(HerdConnection::Failure::Other,
                              QCoreApplication::translate(
                                  "PostgresConnection", "a bulk insert value beyond its columns"));
            m_ok = false;
            return false;
        }
        appendBigEndian<std::int16_t>(m_buffer, static_cast<std::int16_t>(m_types.size()));
        const auto& fields = m_row.fields();
        for (std::size_t i = 0; i < fields.size() && m_ok; ++i)
            m_ok = encode(fields[i], m_types[i], m_columns[static_cast<qsizetype>(i)]);
        m_row.reset();
        ++m_rows;
        if (m_ok && m_buffer.size() >= Piece) {
            m_ok = m_connection.copyIn(m_copy, m_buffer, false, &m_started);
            m_buffer.clear();
        }
        return m_ok;
    }

    bool finish() override
    {
        if (!m_ok)
            return false;
        if (m_rows == 0)
            return true;
        appendBigEndian<std::int16_t>(m_buffer, -1);
        m_ok = m_connection.copyIn(m_copy, m_buffer, true, &m_started);
        m_buffer.clear();
        if (m_ok && !m_after.isEmpty())
            m_ok = m_connection.execute(QString::fromUtf8(m_after));
        return m_ok;
    }

private:
    static constexpr qsizetype Piece = 4 << 20;

    bool mismatch(const QString& column)
    {
        m_connection.fail(HerdConnection::Failure::Other,
                          QCoreApplication::translate("PostgresConnection",
                                                      "a value of the wrong kind for column %1")
                              .arg(column));
        return false;
    }

    bool encode(const RowValues::Field& f, Oid type, const QString& column)
    {
        using Value = HerdStatement::Value;
        if (f.kind == Value::Null) {
            appendBigEndian<std::int32_t>(m_buffer, -1);
            return true;
        }
        const auto integerOf = [&]() -> std::optional<std::int64_t> {
            if (f.kind == Value::Integer)
                return f.integer;
            if (f.kind == Value::Real)
                return static_cast<std::int64_t>(std::llround(f.real));
            bool ok = false;
            const qlonglong v = f.bytes.trimmed().toLongLong(&ok);
            return ok ? std::optional<std::int64_t>(v) : std::nullopt;
        };
        const auto realOf = [&]() -> std::optional<double> {
            if (f.kind == Value::Real)
                return f.real;
            if (f.kind == Value::Integer)
                return static_cast<double>(f.integer);
            bool ok = false;
            const double v = f.bytes.trimmed().toDouble(&ok);
            return ok ? std::optional<double>(v) : std::nullopt;
        };
        switch (type) {
        case Int8Oid:
        case Int4Oid:
        case Int2Oid:
        case BoolOid: {
            const auto v = integerOf();
            if (!v)
                return mismatch(column);
            if (type == Int8Oid) {
                appendBigEndian<std::int32_t>(m_buffer, 8);
                appendBigEndian<std::int64_t>(m_buffer, *v);
            } else if (type == Int4Oid) {
                appendBigEndian<std::int32_t>(m_buffer, 4);
                appendBigEndian<std::int32_t>(m_buffer, static_cast<std::int32_t>(*v));
            } else if (type == Int2Oid) {
                appendBigEndian<std::int32_t>(m_buffer, 2);
                appendBigEndian<std::int16_t>(m_buffer, static_cast<std::int16_t>(*v));
            } else {
                appendBigEndian<std::int32_t>(m_buffer, 1);
                m_buffer.append(*v != 0 ? '\1' : '\0');
            }
            return true;
        }
        case Float8Oid:
        case Float4Oid: {
            const auto v = realOf();
            if (!v)
                return mismatch(column);
            if (type == Float8Oid) {
                appendBigEndian<std::int32_t>(m_buffer, 8);
                appendBigEndian<std::uint64_t>(m_buffer, std::bit_cast<std::uint64_t>(*v));
            } else {
                appendBigEndian<std::int32_t>(m_buffer, 4);
                appendBigEndian<std::uint32_t>(
                    m_buffer, std::bit_cast<std::uint32_t>(static_cast<float>(*v)));
            }
            return true;
        }
        case ByteaOid:
            if (f.kind != Value::Blob && f.kind != Value::Text)
                return mismatch(column);
            appendBigEndian<std::int32_t>(m_buffer, static_cast<std::int32_t>(f.bytes.size()));
            m_buffer.append(f.bytes);
            return true;
        default:
            if (!isTextType(type))
                return mismatch(column);
            const QByteArray text = f.kind == Value::Integer
                                        ? QByteArray::number(static_cast<qlonglong>(f.integer))
                                    : f.kind == Value::Real ? QByteArray::number(f.real, 'g', 17)
                                                            : f.bytes;
            appendBigEndian<std::int32_t>(m_buffer, static_cast<std::int32_t>(text.size()));
            m_buffer.append(text);
            return true;
        }
    }

    PostgresConnection& m_connection;
    QByteArray m_copy;
    QByteArray m_after;
    std::vector<Oid> m_types;
    QStringList m_columns;
    RowValues m_row;
    QByteArray m_buffer;
    std::size_t m_rows = 0;
    bool m_started = false;
    bool m_ok = true;
};

void quietNotices(void*, const char*) {}

// "postgresql://user@host:port/db?host=/socket&service=s&schema=x", without
// a password, from the parts given.
QString shownUrl(const QString& user, const QString& host, const QString& port,
                 const QString& database, const QString& service, const QString& schema)
{
    QString url = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        url += QString::fromUtf8(QUrl::toPercentEncoding(user)) + QLatin1Char('@');
    const bool socket = host.startsWith(QLatin1Char('/'));
    if (!socket)
        url += host;
    if (!port.isEmpty() && port != QLatin1String("5432"))
        url += QLatin1Char(':') + port;
    url += QLatin1Char('/') + database;
    QStringList query;
    if (socket)
        query << QLatin1String("host=") + host;
    if (!service.isEmpty())
        query << QLatin1String("service=") + service;
    if (!schema.isEmpty())
        query << QLatin1String("schema=") + schema;
    if (!query.isEmpty())
        url += QLatin1Char('?') + query.join(QLatin1Char('&'));
    return url;
}

} // namespace

// --- The URL ------------------------------------------------------------------

std::optional<PostgresConnection::Address> PostgresConnection::parseUrl(const QString& url,
                                                                        QString* error)
{
    const QString text = url.trimmed();
    const qsizetype mark = text.indexOf(QLatin1Char('?'));
    Address address;
    QStringList kept;
    if (mark >= 0) {
        for (const QString& part : text.mid(mark + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype equals = part.indexOf(QLatin1Char('='));
            const QString key = equals < 0 ? part : part.left(equals);
            if (key == QLatin1String("schema")) {
                address.schema = QUrl::fromPercentEncoding(part.mid(equals + 1).toUtf8());
                continue;
            }
            kept << part;
        }
    }
    address.conninfo =
        (mark >= 0 ? text.left(mark) : text) +
        (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join(QLatin1Char('&')));
    const auto refuse = [&](const QString& message) {
        if (error != nullptr)
            *error = message;
        return std::nullopt;
    };
    if (mark >= 0 && text.mid(mark + 1).contains(QLatin1String("schema=")) &&
        address.schema.isEmpty())
        return refuse(QCoreApplication::translate("PostgresConnection",
                                                  "The herd store URL names an empty schema."));
    if (address.schema.toUtf8().size() > 63)
        return refuse(QCoreApplication::translate(
                          "PostgresConnection",
                          "The schema name %1 is longer than PostgreSQL allows (63 bytes).")
                          .arg(address.schema));
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.conninfo.toUtf8().constData(), &message);
    if (options == nullptr) {
        const QString why = oneLine(message);
        PQfreemem(message);
        return refuse(
            QCoreApplication::translate("PostgresConnection",
                                        "The herd store URL is not one PostgreSQL can read: %1")
                .arg(why));
    }
    QString user;
    QString host;
    QString port;
    QString database;
    QString service;
    for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (o->val == nullptr)
            continue;
        const QString value = QString::fromUtf8(o->val);
        if (std::strcmp(o->keyword, "user") == 0)
            user = value;
        else if (std::strcmp(o->keyword, "host") == 0)
            host = value;
        else if (std::strcmp(o->keyword, "port") == 0)
            port = value;
        else if (std::strcmp(o->keyword, "dbname") == 0)
            database = value;
        else if (std::strcmp(o->keyword, "service") == 0)
            service = value;
        else if (std::strcmp(o->keyword, "connect_timeout") == 0)
            address.connectSeconds = value.toInt();
    }
    PQconninfoFree(options);
    address.shown = shownUrl(user, host, port, database, service, address.schema);
    return address;
}

// --- Connecting -----------------------------------------------------------------

PostgresConnection::PostgresConnection(Address address, const Limits& limits)
    : m_address(std::move(address)), m_limits(limits),
      m_self(std::make_shared<PostgresConnection*>(this))
{}

PostgresConnection::~PostgresConnection()
{
    m_self.reset();
    disconnect();
}

std::unique_ptr<PostgresConnection> PostgresConnection::open(const Address& address, bool create,
                                                             QString* error, const Limits& limits)
{
    std::unique_ptr<PostgresConnection> connection(new PostgresConnection(address, limits));
    QString why;
    if (!connection->connect(create, &why)) {
        if (error != nullptr)
            *error = why;
        return nullptr;
    }
    return connection;
}

QString PostgresConnection::displayName() const
{
    if (m_conn == nullptr)
        return m_address.shown;
    const QString host = QString::fromUtf8(PQhost(m_conn));
    return shownUrl(QString::fromUtf8(PQuser(m_conn)), host, QString::fromUtf8(PQport(m_conn)),
                    QString::fromUtf8(PQdb(m_conn)), {}, m_schema);
}

void PostgresConnection::disconnect()
{
    if (m_conn != nullptr)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_toDeallocate.clear();
    m_columnTypes.clear();
}

bool PostgresConnection::connect(bool create, QString* error)
{
    // Its own errors go to `error`; the connection's first error since the
    // last clearError() stays what it was.
    struct KeepError {
        HerdConnection& c;
        Failure failure = c.failure();
        QString text = c.errorText();
        ~KeepError()
        {
            c.clearError();
            if (failure != Failure::None)
                c.fail(failure, text);
        }
    } keep{*this};
    clearError();
    disconnect();
    QElapsedTimer clock;
    clock.start();
    // Ours come first: what the URL, the service file and the environment
    // say overrides them (the URL is expanded where "dbname" stands).
    std::vector<QByteArray> keywords{"fallback_application_name", "keepalives_idle",
                                     "keepalives_interval", "keepalives_count", "tcp_user_timeout"};
    std::vector<QByteArray> values{"harvane", "20", "10", "3", "60000"};
    const int limit = connectLimit();
    keywords.emplace_back("connect_timeout");
    values.push_back(QByteArray::number(std::max(2, (limit + 999) / 1000)));
    keywords.emplace_back("dbname");
    values.push_back(m_address.conninfo.toUtf8());
    // What this program sends and reads is UTF-8, whatever else is set.
    keywords.emplace_back("client_encoding");
    values.emplace_back("UTF8");
    std::vector<const char*> k;
    std::vector<const char*> v;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        k.push_back(keywords[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);

    PGconn* conn = PQconnectStartParams(k.data(), v.data(), 1);
    const auto unreachable = [&](const QString& why) {
        if (error != nullptr)
            *error = QCoreApplication::translate("PostgresConnection",
                                                 "the server cannot be reached (%1)")
                         .arg(why);
        if (conn != nullptr)
            PQfinish(conn);
        return false;
    };
    if (conn == nullptr)
        return unreachable(QCoreApplication::translate("PostgresConnection", "out of memory"));
    if (PQstatus(conn) == CONNECTION_BAD)
        return unreachable(oneLine(PQerrorMessage(conn)));
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const qint64 left = limit - clock.elapsed();
        if (left <= 0)
            return unreachable(
                QCoreApplication::translate("PostgresConnection", "no answer within %1 s")
                    .arg(limit / 1000.0));
        pollfd p{PQsocket(conn),
                 static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int polled = p.fd < 0 ? 1 : ::poll(&p, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0)
            continue; // the time is checked above
        state = PQconnectPoll(conn);
    }
    if (state == PGRES_POLLING_FAILED)
        return unreachable(oneLine(PQerrorMessage(conn)));
    m_conn = conn;
    ++m_generation;
    PQsetNoticeProcessor(m_conn, quietNotices, nullptr);

    const auto failed = [&] {
        if (error != nullptr)
            *error = errorText();
        clearError();
        disconnect();
        return false;
    };
    // What the server and the role give; time-outs are set where nobody
    // set them.
    Result settings(simple(
        "SELECT current_setting('server_version_num'), current_schema(), current_user, "
        "(SELECT setting FROM pg_settings WHERE name = 'statement_timeout'), "
        "(SELECT setting FROM pg_settings WHERE name = 'lock_timeout'), "
        "(SELECT setting FROM pg_settings WHERE name = 'idle_in_transaction_session_timeout')"));
    if (!settings || PQntuples(settings.get()) != 1)
        return failed();
    const auto at = [&](int column) { return QByteArray(PQgetvalue(settings.get(), 0, column)); };
    if (at(0).toInt() < 100000) {
        if (error != nullptr)
            *error = QCoreApplication::translate(
                         "PostgresConnection",
                         "the server runs PostgreSQL %1; Harvane needs version 10 or newer")
                         .arg(QString::fromUtf8(PQparameterStatus(m_conn, "server_version")));
        disconnect();
        return false;
    }
    const QString role = QString::fromUtf8(at(2));
    QByteArray set;
    m_statementTimeout = at(3).toInt();
    if (m_statementTimeout == 0) {
        m_statementTimeout = m_limits.statementMilliseconds;
        set += "SET statement_timeout = " + QByteArray::number(m_statementTimeout) + ";";
    }
    if (at(4).toInt() == 0)
        set += "SET lock_timeout = " + QByteArray::number(m_limits.lockMilliseconds) + ";";
    if (at(5).toInt() == 0)
        set += "SET idle_in_transaction_session_timeout = " +
               QByteArray::number(m_limits.idleInTransactionMilliseconds) + ";";
    if (m_schema.isEmpty()) {
        m_schema = !m_address.schema.isEmpty()              ? m_address.schema
                   : PQgetisnull(settings.get(), 0, 1) != 0 ? QString()
                                                            : QString::fromUtf8(at(1));
        if (m_schema.isEmpty()) {
            if (error != nullptr)
                *error = QCoreApplication::translate(
                             "PostgresConnection",
                             "the database has no schema in the search path of %1: name one with "
                             "?schema=NAME in the store's URL")
                             .arg(role);
            disconnect();
            return false;
        }
        const QByteArray hash = QCryptographicHash::hash("harvane herd store\n" + m_schema.toUtf8(),
                                                         QCryptographicHash::Sha256);
        m_lockKey = qFromBigEndian<std::int64_t>(hash.constData());
    }
    if (!set.isEmpty() && !Result(simple(set)))
        return failed();

    Result exists(withParameters("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = $1",
                                 {m_schema.toUtf8()}));
    if (!exists)
        return failed();
    if (PQntuples(exists.get()) == 0) {
        if (!create) {
            if (error != nullptr)
                *error = QCoreApplication::translate("PostgresConnection",
                                                     "there is no herd store in schema %1")
                             .arg(m_schema);
            disconnect();
            return false;
        }
        // Two programs making the same new store make it once.
        if (!Result(simple("BEGIN; SELECT pg_advisory_xact_lock(" + QByteArray::number(m_lockKey) +
                           "); CREATE SCHEMA IF NOT EXISTS " + quoted(m_schema) + "; COMMIT"))) {
            const bool denied = errorText().contains(QLatin1String("permission denied"));
            if (denied && error != nullptr) {
                *error = QCoreApplication::translate(
                             "PostgresConnection",
                             "the schema %1 does not exist, and %2 may not make it: ask the "
                             "database's owner to run CREATE SCHEMA %3 AUTHORIZATION %4")
                             .arg(m_schema, role, QString::fromUtf8(quoted(m_schema)),
                                  QString::fromUtf8(quoted(role)));
                clearError();
                disconnect();
                return false;
            }
            return failed();
        }
    }
    if (!Result(simple("SET search_path TO " + quoted(m_schema))))
        return failed();
    return true;
}

bool PostgresConnection::ready()
{
    if (m_conn != nullptr && PQstatus(m_conn) == CONNECTION_OK)
        return true;
    if (m_inTransaction) {
        fail(Failure::Lost, QCoreApplication::translate("PostgresConnection",
                                                        "the connection to the server was lost"));
        return false;
    }
    if (m_lastAttempt.isValid() && m_lastAttempt.elapsed() < 2000) {
        fail(Failure::Lost, m_lastAttemptError);
        return false;
    }
    QString error;
    if (!connect(false, &error)) {
        m_lastAttempt.start();
        m_lastAttemptError = error;
        fail(Failure::Lost, error);
        return false;
    }
    m_lastAttempt.invalidate();
    return true;
}

int PostgresConnection::serverProcess() const
{
    return m_conn != nullptr ? PQbackendPID(m_conn) : 0;
}

QByteArray PostgresConnection::quoted(const QString& identifier) const
{
    const QByteArray utf8 = identifier.toUtf8();
    if (m_conn != nullptr) {
        char* escaped =
            PQescapeIdentifier(m_conn, utf8.constData(), static_cast<size_t>(utf8.size()));
        if (escaped != nullptr) {
            QByteArray out(escaped);
            PQfreemem(escaped);
            return out;
        }
    }
    QByteArray out = utf8;
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

int PostgresConnection::clientDeadline() const
{
    // The server's own time-out comes first; this one only ends the wait
    // for a server that stopped answering altogether.
    return (m_statementTimeout > 0 ? m_statementTimeout : m_limits.statementMilliseconds) +
           m_limits.answerGraceMilliseconds;
}

int PostgresConnection::connectLimit() const
{
    if (m_limits.connectMilliseconds > 0)
        return m_limits.connectMilliseconds;
    if (m_address.connectSeconds > 0)
        return m_address.connectSeconds * 1000;
    const int fromEnvironment = qEnvironmentVariableIntValue("PGCONNECT_TIMEOUT");
    return fromEnvironment > 0 ? fromEnvironment * 1000 : DefaultConnectMilliseconds;
}

// --- Errors -----------------------------------------------------------------------

void PostgresConnection::failLost(const QString& why)
{
    fail(Failure::Lost, why.isEmpty()
                            ? QCoreApplication::translate("PostgresConnection",
                                                          "the connection to the server was lost")
                            : why);
    disconnect();
}

void PostgresConnection::failFrom(PGresult* result)
{
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const QByteArray code(state != nullptr ? state : "");
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    const QString message = oneLine(primary != nullptr ? primary : PQresultErrorMessage(result));
    if (m_conn == nullptr || PQstatus(m_conn) == CONNECTION_BAD || code.startsWith("08") ||
        code == "57P01" || code == "57P02" || code == "57P03") {
        failLost(message);
        return;
    }
    Failure kind = Failure::Other;
    if (code == "55P03" || code == "40001" || code == "40P01" || code == "53300")
        kind = Failure::Busy;
    else if (code == "53100")
        kind = Failure::Full;
    else if (code == "42501" || code == "25006")
        kind = Failure::ReadOnly;
    else if (code == "57014") {
        fail(Failure::Other, QCoreApplication::translate(
                                 "PostgresConnection",
                                 "the server stopped a statement that ran longer than %1 s (%2)")
                                 .arg(m_statementTimeout / 1000.0)
                                 .arg(message));
        return;
    }
    fail(kind, message);
}

// --- Running ------------------------------------------------------------------------

bool PostgresConnection::awaitInput(const QElapsedTimer& clock, int milliseconds)
{
    for (;;) {
        const qint64 left = milliseconds - clock.elapsed();
        pollfd p{PQsocket(m_conn), POLLIN, 0};
        const int polled = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0) {
            failLost(QCoreApplication::translate("PostgresConnection",
                                                 "the server gave no answer within %1 s")
                         .arg(milliseconds / 1000));
            return false;
        }
        if (PQconsumeInput(m_conn) == 0) {
            failLost(oneLine(PQerrorMessage(m_conn)));
            return false;
        }
        return true;
    }
}

PGresult* PostgresConnection::finish(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    PGresult* last = nullptr;
    PGresult* error = nullptr;
    for (;;) {
        while (m_conn != nullptr && PQisBusy(m_conn) != 0) {
            if (!awaitInput(clock, milliseconds)) {
                PQclear(last);
                PQclear(error);
                return nullptr;
            }
        }
        if (m_conn == nullptr)
            break;
        PGresult* r = PQgetResult(m_conn);
        if (r == nullptr)
            break;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE ||
            status == PGRES_NONFATAL_ERROR) {
            if (error == nullptr)
                error = r;
            else
                PQclear(r);
            continue;
        }
        PQclear(last);
        last = r;
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT)
            break;
    }
    if (error != nullptr) {
        failFrom(error);
        PQclear(error);
        PQclear(last);
        return nullptr;
    }
    if (last == nullptr) {
        if (m_conn == nullptr || PQstatus(m_conn) == CONNECTION_BAD)
            failLost(m_conn != nullptr ? oneLine(PQerrorMessage(m_conn)) : QString());
        else
            fail(Failure::Other, oneLine(PQerrorMessage(m_conn)));
    }
    return last;
}

PGresult* PostgresConnection::simple(const QByteArray& sql)
{
    if (m_conn == nullptr) {
        failLost({});
        return nullptr;
    }
    if (PQsendQuery(m_conn, sql.constData()) == 0) {
        if (PQstatus(m_conn) == CONNECTION_BAD)
            failLost(oneLine(PQerrorMessage(m_conn)));
        else
            fail(Failure::Other, oneLine(PQerrorMessage(m_conn)));
        return nullptr;
    }
    return finish(clientDeadline());
}

PGresult* PostgresConnection::withParameters(const QByteArray& sql,
                                             const std::vector<QByteArray>& values)
{
    if (m_conn == nullptr) {
        failLost({});
        return nullptr;
    }
    std::vector<const char*> pointers;
    for (const QByteArray& v : values)
        pointers.push_back(v.constData());
    if (PQsendQueryParams(m_conn, sql.constData(), static_cast<int>(values.size()), nullptr,
                          pointers.data(), nullptr, nullptr, 0) == 0) {
        failLost(oneLine(PQerrorMessage(m_conn)));
        return nullptr;
    }
    return finish(clientDeadline());
}

namespace {

// `sql` with each "?" outside quotes and comments replaced by marker(n),
// n counting from 1; the number of them in `count`.
template <typename Marker>
QByteArray replaceParameters(const QString& sql, int* count, Marker marker)
{
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    int n = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\'' || c == '"') {
            // A literal or a quoted name, with its doubled quotes.
            const qsizetype end = in.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? in.size() - 1 : end;
            out.append(in.mid(i, stop - i + 1));
            i = stop;
            continue;
        }
        if (c == '-' && i + 1 < in.size() && in[i + 1] == '-') {
            const qsizetype end = in.indexOf('\n', i);
            const qsizetype stop = end < 0 ? in.size() - 1 : end;
            out.append(in.mid(i, stop - i + 1));
            i = stop;
            continue;
        }
        if (c == '?') {
            out.append(marker(++n));
            continue;
        }
        out.append(c);
    }
    if (count != nullptr)
        *count = n;
    return out;
}

} // namespace

QByteArray PostgresConnection::numberedParameters(const QString& sql, int* count)
{
    return replaceParameters(sql, count, [](int n) { return '$' + QByteArray::number(n); });
}

bool PostgresConnection::withIntegerLiterals(const QString& sql,
                                             const std::vector<std::int64_t>& values,
                                             QByteArray* out)
{
    int count = 0;
    *out = replaceParameters(sql, &count, [&](int n) {
        const auto i = static_cast<std::size_t>(n - 1);
        // In parentheses: "x - ?" with -5 is no comment.
        return i < values.size() ? '(' + QByteArray::number(static_cast<qlonglong>(values[i])) + ')'
                                 : QByteArray("NULL");
    });
    return static_cast<std::size_t>(count) == values.size();
}

std::unique_ptr<HerdStatement> PostgresConnection::prepare(const QString& sql)
{
    int count = 0;
    QByteArray text = numberedParameters(sql, &count);
    const QString start = sql.trimmed().left(6).toUpper();
    const bool isSelect =
        start.startsWith(QLatin1String("SELECT")) || start.startsWith(QLatin1String("WITH"));
    return std::make_unique<PgStatement>(*this, m_self, std::move(text), count, isSelect);
}

std::unique_ptr<HerdStatement> PostgresConnection::prepareStream(const QString& sql)
{
    int count = 0;
    numberedParameters(sql, &count);
    return std::make_unique<PgStream>(*this, m_self, sql, count);
}

PGresult* PostgresConnection::run(const QByteArray& sql, const Parameters& parameters,
                                  bool isSelect, QByteArray* preparedName,
                                  std::uint64_t* preparedGeneration)
{
    const bool wasOk = ok();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint64_t generation = m_generation;
        const bool wasConnected = m_conn != nullptr && PQstatus(m_conn) == CONNECTION_OK;
        if (!ready())
            return nullptr;
        const auto count = static_cast<int>(parameters.values.size());
        std::vector<const char*> values(parameters.values.size());
        std::vector<int> lengths(parameters.values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = parameters.null[i] ? nullptr : parameters.values[i].constData();
            lengths[i] = static_cast<int>(parameters.values[i].size());
        }
        // Run again: prepared on the server once, for this connection.
        if (preparedName != nullptr && *preparedGeneration != m_generation) {
            const QByteArray name = "harvane_" + QByteArray::number(++m_nextName);
            if (PQsendPrepare(m_conn, name.constData(), sql.constData(), count,
                              parameters.types.data()) != 0) {
                Result prepared(finish(clientDeadline()));
                if (prepared) {
                    *preparedName = name;
                    *preparedGeneration = m_generation;
                }
            } else {
                failLost(oneLine(PQerrorMessage(m_conn)));
            }
        }
        PGresult* result = nullptr;
        if (ok() || !wasOk) {
            const bool sent =
                m_conn != nullptr &&
                (preparedName != nullptr && *preparedGeneration == m_generation
                     ? PQsendQueryPrepared(m_conn, preparedName->constData(), count, values.data(),
                                           lengths.data(), parameters.formats.data(), 1)
                     : PQsendQueryParams(m_conn, sql.constData(), count, parameters.types.data(),
                                         values.data(), lengths.data(), parameters.formats.data(),
                                         1)) != 0;
            if (sent)
                result = finish(clientDeadline());
            else if (m_conn != nullptr)
                failLost(oneLine(PQerrorMessage(m_conn)));
        }
        if (result != nullptr)
            return result;
        // A read outside a transaction on a connection that was lost
        // since the last call (the server was restarted) is tried once
        // more on a new one: nothing was written.
        if (attempt == 0 && wasOk && wasConnected && isSelect && !m_inTransaction &&
            failure() == Failure::Lost && generation == m_generation) {
            clearError();
            m_lastAttempt.invalidate();
            continue;
        }
        return nullptr;
    }
    return nullptr;
}

void PostgresConnection::forgetPrepared(const QByteArray& name, std::uint64_t generation)
{
    if (generation == m_generation && m_conn != nullptr)
        m_toDeallocate.push_back(name);
}

bool PostgresConnection::execute(const QString& sql)
{
    m_columnTypes.clear();
    if (!ready())
        return false;
    return Result(simple(sql.toUtf8())) != nullptr;
}

// --- Transactions ---------------------------------------------------------------------

bool PostgresConnection::begin(const QByteArray& sql)
{
    if (m_inTransaction) {
        fail(Failure::Other,
             QCoreApplication::translate("PostgresConnection", "a transaction is open already"));
        return false;
    }
    const bool wasOk = ok();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool wasConnected = m_conn != nullptr && PQstatus(m_conn) == CONNECTION_OK;
        if (!ready())
            return false;
        QByteArray text;
        for (const QByteArray& name : m_toDeallocate)
            text += "DEALLOCATE " + name + ";";
        text += sql;
        if (Result(simple(text))) {
            m_toDeallocate.clear();
            m_inTransaction = true;
            return true;
        }
        // A connection lost since the last call (a restarted server):
        // nothing has happened yet, so once more on a new one.
        if (attempt == 0 && wasOk && wasConnected && failure() == Failure::Lost) {
            clearError();
            m_lastAttempt.invalidate();
            continue;
        }
        if (m_conn != nullptr && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            Result(simple("ROLLBACK"));
        return false;
    }
    return false;
}

bool PostgresConnection::beginWrite()
{
    return begin("BEGIN; SELECT pg_advisory_xact_lock(" + QByteArray::number(m_lockKey) + ")");
}

bool PostgresConnection::beginRead()
{
    return begin("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
}

bool PostgresConnection::commit()
{
    if (!m_inTransaction)
        return false;
    if (!ok()) {
        rollback();
        return false;
    }
    Result result(simple("COMMIT"));
    m_inTransaction = false;
    if (!result) {
        if (failure() == Failure::Lost) {
            // The answer to COMMIT is what was lost: the server may have
            // committed or not.
            const QString why = errorText();
            clearError();
            fail(Failure::Other,
                 QCoreApplication::translate(
                     "PostgresConnection",
                     "the connection was lost while the server committed (%1): whether this was "
                     "stored is not known; do it again to be sure (nothing is stored twice)")
                     .arg(why));
        }
        return false;
    }
    if (qstrcmp(PQcmdStatus(result.get()), "COMMIT") != 0) {
        fail(Failure::Other, QCoreApplication::translate("PostgresConnection",
                                                         "the server rolled the transaction back"));
        return false;
    }
    return true;
}

void PostgresConnection::rollback()
{
    if (m_inTransaction && m_conn != nullptr && PQstatus(m_conn) == CONNECTION_OK)
        Result(simple("ROLLBACK"));
    m_inTransaction = false;
}

// --- Bulk inserts -----------------------------------------------------------------------

std::map<QString, unsigned> PostgresConnection::columnTypes(const QString& table)
{
    if (m_typesGeneration != m_generation) {
        m_columnTypes.clear();
        m_typesGeneration = m_generation;
    }
    const auto found = m_columnTypes.find(table);
    if (found != m_columnTypes.end())
        return found->second;
    std::map<QString, unsigned> types;
    auto s = prepare(QStringLiteral(
        "SELECT a.attname, a.atttypid::int8 FROM pg_catalog.pg_attribute a WHERE a.attrelid = "
        "to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped"));
    s->bindText(1, QString::fromUtf8(quoted(m_schema) + '.' + quoted(table)));
    while (s->next())
        types[s->textValue(0)] = static_cast<unsigned>(s->intValue(1));
    if (!types.empty())
        m_columnTypes[table] = types;
    return types;
}

bool PostgresConnection::copyIn(const QByteArray& command, const QByteArray& data, bool finishing,
                                bool* started)
{
    if (!*started) {
        if (!copyStart(command, true))
            return false;
        *started = true;
    }
    if (m_conn == nullptr) {
        failLost({});
        return false;
    }
    if (!data.isEmpty() &&
        PQputCopyData(m_conn, data.constData(), static_cast<int>(data.size())) != 1) {
        failLost(oneLine(PQerrorMessage(m_conn)));
        return false;
    }
    if (!finishing)
        return true;
    if (PQputCopyEnd(m_conn, nullptr) != 1) {
        failLost(oneLine(PQerrorMessage(m_conn)));
        return false;
    }
    return Result(finish(clientDeadline())) != nullptr;
}

bool PostgresConnection::copyStart(const QByteArray& command, bool in)
{
    if (!ready())
        return false;
    if (PQsendQuery(m_conn, command.constData()) == 0) {
        failLost(oneLine(PQerrorMessage(m_conn)));
        return false;
    }
    Result result(finish(clientDeadline()));
    if (!result)
        return false;
    if (PQresultStatus(result.get()) != (in ? PGRES_COPY_IN : PGRES_COPY_OUT)) {
        fail(Failure::Other,
             QCoreApplication::translate("PostgresConnection", "COPY did not start"));
        return false;
    }
    return true;
}

bool PostgresConnection::copyOutNext(char** row, int* length, bool* failed)
{
    *failed = false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (m_conn == nullptr) {
            failLost({});
            *failed = true;
            return false;
        }
        const int n = PQgetCopyData(m_conn, row, 1);
        if (n > 0) {
            *length = n;
            return true;
        }
        if (n == 0) {
            // Nothing whole yet: wait for more, as long as for an answer.
            if (!awaitInput(clock, clientDeadline())) {
                *failed = true;
                return false;
            }
            continue;
        }
        if (n == -1) {
            // The end, and how the COPY ended (a server's error comes here).
            *failed = Result(finish(clientDeadline())) == nullptr;
            return false;
        }
        failLost(oneLine(PQerrorMessage(m_conn)));
        *failed = true;
        return false;
    }
}

std::unique_ptr<HerdBulkInsert> PostgresConnection::bulkInsert(const QString& table,
                                                               const QStringList& columns,
                                                               const QString& conflict)
{
    if (!ready())
        return nullptr;
    const std::map<QString, unsigned> types = columnTypes(table);
    if (types.empty()) {
        fail(Failure::Other,
             QCoreApplication::translate("PostgresConnection", "the store has no table %1")
                 .arg(table));
        return nullptr;
    }
    std::vector<Oid> oids;
    QByteArrayList names;
    for (const QString& column : columns) {
        const auto found = types.find(column);
        if (found == types.end()) {
            fail(Failure::Other,
                 QCoreApplication::translate("PostgresConnection", "the table %1 has no column %2")
                     .arg(table, column));
            return nullptr;
        }
        oids.push_back(found->second);
        names << quoted(column);
    }
    const QByteArray list = names.join(',');
    if (conflict.isEmpty())
        return std::make_unique<PgBulkInsert>(
            *this, "COPY " + quoted(table) + " (" + list + ") FROM STDIN (FORMAT binary)",
            QByteArray(), std::move(oids), columns);
    // A staging table of these columns, kept for the connection and emptied
    // after each use (and by every commit).
    const QByteArray stage = quoted(
        QStringLiteral("harvane_stage_%1_%2")
            .arg(table,
                 QString::fromLatin1(
                     QCryptographicHash::hash(list, QCryptographicHash::Sha256).toHex().left(8))));
    if (!Result(simple("CREATE TEMPORARY TABLE IF NOT EXISTS " + stage +
                       " ON COMMIT DELETE ROWS AS SELECT " + list + " FROM " + quoted(table) +
                       " WITH NO DATA")))
        return nullptr;
    return std::make_unique<PgBulkInsert>(
        *this, "COPY " + stage + " (" + list + ") FROM STDIN (FORMAT binary)",
        "INSERT INTO " + quoted(table) + " (" + list + ") SELECT " + list + " FROM " + stage + " " +
            conflict.toUtf8() + "; TRUNCATE " + stage,
        std::move(oids), columns);
}

// --- The schema ---------------------------------------------------------------------------

bool PostgresConnection::hasTable(const QString& name)
{
    auto s = prepare(QStringLiteral(
        "SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = ? AND tablename = ?"));
    s->bindText(1, m_schema);
    s->bindText(2, name);
    return s->next();
}

QStringList PostgresConnection::tableNames()
{
    QStringList names;
    // In the order they were made (partitions stand for their table).
    auto s = prepare(QStringLiteral(
        "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
        "c.relnamespace WHERE n.nspname = ? AND c.relkind IN ('r', 'p') AND NOT c.relispartition "
        "ORDER BY c.oid"));
    s->bindText(1, m_schema);
    while (s->next())
        names << s->textValue(0);
    return names;
}

QStringList PostgresConnection::columnNames(const QString& table)
{
    QStringList names;
    auto s = prepare(QStringLiteral(
        "SELECT attname FROM pg_catalog.pg_attribute WHERE attrelid = to_regclass(?) AND attnum "
        "> 0 AND NOT attisdropped ORDER BY attnum"));
    s->bindText(1, QString::fromUtf8(quoted(m_schema) + '.' + quoted(table)));
    while (s->next())
        names << s->textValue(0);
    return names;
}

bool PostgresConnection::continueIdsAfter(const QString& table)
{
    const QString name = QString::fromUtf8(quoted(m_schema) + '.' + quoted(table));
    auto s = prepare(QStringLiteral(
        "SELECT attname FROM pg_catalog.pg_attribute WHERE attrelid = to_regclass(?) AND attnum "
        "> 0 AND NOT attisdropped AND attidentity <> ''"));
    s->bindText(1, name);
    QStringList columns;
    while (s->next())
        columns << s->textValue(0);
    if (!s->succeeded())
        return false;
    for (const QString& column : columns) {
        const QString c = QString::fromUtf8(quoted(column));
        auto set = prepare(
            QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE(MAX(%1), 0) + 1, "
                           "false) FROM %2")
                .arg(c, QString::fromUtf8(quoted(table))));
        set->bindText(1, name);
        set->bindText(2, column);
        if (!set->run())
            return false;
    }
    return true;
}

bool PostgresConnection::mayWrite()
{
    auto s = prepare(QStringLiteral(
        "SELECT CASE WHEN to_regclass(?) IS NULL THEN has_schema_privilege(?, 'CREATE') ELSE "
        "has_table_privilege(?, 'INSERT') END"));
    const QString block =
        QString::fromUtf8(quoted(m_schema) + '.' + quoted(QStringLiteral("block")));
    s->bindText(1, block);
    s->bindText(2, m_schema);
    s->bindText(3, block);
    return s->next() && s->intValue(0) != 0;
}

QString PostgresConnection::typeName(Type type) const
{
    switch (type) {
    case Type::Id:
        return QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    case Type::Integer:
        return QStringLiteral("BIGINT");
    case Type::Real:
        return QStringLiteral("DOUBLE PRECISION");
    case Type::Text:
        // Byte order, as SQLite sorts: both stores list the same names in
        // the same order, whatever the database's locale.
        return QString::fromLatin1("TEXT COLLATE \"C\"");
    case Type::Blob:
        return QStringLiteral("BYTEA");
    }
    return {};
}
