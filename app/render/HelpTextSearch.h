#pragma once

#include "app/HelpBook.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <vector>

// The help's full-text search, the same for every kind of help file: the
// pages that hold every word typed, where a word also finds the words it
// begins ("resume" finds "resumed", "calibrat" finds "calibration"); best
// first: more hits, and hits in the title count more.
namespace HelpTextSearch {

struct Page {
    QUrl url;
    QString title;
    QString text; // plain text, as shown
};

// A page's title and plain text from its HTML.
Page fromHtml(const QUrl& url, const QByteArray& html);

QList<HelpSearchHit> find(const std::vector<Page>& pages, const QString& words);

} // namespace HelpTextSearch
