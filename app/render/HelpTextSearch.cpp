#include "app/render/HelpTextSearch.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>

namespace {

// What a typed word finds: the words it begins, in any case. A term with
// signs in it ("log-file", "what's") is looked for as it is typed.
QRegularExpression patternFor(const QString& word)
{
    const bool plain =
        std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    const QString escaped = QRegularExpression::escape(word);
    return QRegularExpression(plain ? QStringLiteral("\\b%1\\w*").arg(escaped) : escaped,
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::UseUnicodePropertiesOption);
}

qsizetype countIn(const QString& text, const QRegularExpression& pattern)
{
    qsizetype count = 0;
    for (auto match = pattern.globalMatch(text); match.hasNext(); match.next())
        ++count;
    return count;
}

// Some text around the first hit, the hits in bold.
QString snippetAround(const QString& text, const std::vector<QRegularExpression>& patterns)
{
    qsizetype first = -1;
    for (const QRegularExpression& pattern : patterns) {
        const qsizetype at = text.indexOf(pattern);
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    const qsizetype from = std::max<qsizetype>(0, first - 40);
    const QString part = text.mid(from, 120).simplified();
    // Bold each hit of the plain part, then escape what lies between.
    std::vector<std::pair<qsizetype, qsizetype>> hits;
    for (const QRegularExpression& pattern : patterns) {
        for (auto match = pattern.globalMatch(part); match.hasNext();) {
            const auto m = match.next();
            hits.emplace_back(m.capturedStart(), m.capturedEnd());
        }
    }
    std::sort(hits.begin(), hits.end());
    QString html;
    qsizetype at = 0;
    for (const auto& [start, end] : hits) {
        if (start < at)
            continue; // overlaps the one before
        html += part.mid(at, start - at).toHtmlEscaped() + QStringLiteral("<b>") +
                part.mid(start, end - start).toHtmlEscaped() + QStringLiteral("</b>");
        at = end;
    }
    html += part.mid(at).toHtmlEscaped();
    return (from > 0 ? QStringLiteral("...") : QString()) + html + QStringLiteral("...");
}

} // namespace

HelpTextSearch::Page HelpTextSearch::fromHtml(const QUrl& url, const QByteArray& html)
{
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    return {url, document.metaInformation(QTextDocument::DocumentTitle), document.toPlainText()};
}

QList<HelpSearchHit> HelpTextSearch::find(const std::vector<Page>& pages, const QString& words)
{
    const QStringList wanted = words.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (wanted.isEmpty())
        return {};
    std::vector<QRegularExpression> patterns;
    for (const QString& word : wanted)
        patterns.push_back(patternFor(word));
    struct Scored {
        qsizetype score;
        HelpSearchHit hit;
    };
    std::vector<Scored> found;
    for (const Page& page : pages) {
        qsizetype score = 0;
        bool all = true;
        for (const QRegularExpression& pattern : patterns) {
            const qsizetype count = countIn(page.text, pattern);
            all = all && count > 0;
            score += count + 10 * countIn(page.title, pattern);
        }
        if (all)
            found.push_back({score, {page.url, page.title, snippetAround(page.text, patterns)}});
    }
    std::sort(found.begin(), found.end(), [](const Scored& a, const Scored& b) {
        return a.score != b.score ? a.score > b.score : a.hit.title < b.hit.title;
    });
    QList<HelpSearchHit> hits;
    for (Scored& entry : found)
        hits.append(std::move(entry.hit));
    return hits;
}
