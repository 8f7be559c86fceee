#include "herd/render/HeatMapRenderer.h"

#include <QCoreApplication>
#include <QDate>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct Stop {
    double celsius;
    QColor colour;
};

// Normal rumen temperatures in greens, the fever threshold (39.5 °C) in
// yellow, high fever in red.
const std::array<Stop, 5> Stops{{{37.5, QColor(49, 104, 176)},
                                 {38.5, QColor(88, 170, 110)},
                                 {39.5, QColor(240, 210, 60)},
                                 {40.2, QColor(236, 120, 40)},
                                 {41.0, QColor(190, 30, 40)}}};

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QDate dateOf(std::int64_t day)
{
    return QDate(1970, 1, 1).addDays(day);
}

} // namespace

QColor HeatMapRenderer::colour(std::int16_t raw)
{
    if (raw == HerdOverview::Gap)
        return gapColour();
    const double celsius = raw / 256.0;
    if (celsius <= Stops.front().celsius)
        return Stops.front().colour;
    for (std::size_t i = 1; i < Stops.size(); ++i)
        if (celsius <= Stops[i].celsius)
            return mix(Stops[i - 1].colour, Stops[i].colour,
                       (celsius - Stops[i - 1].celsius) /
                           (Stops[i].celsius - Stops[i - 1].celsius));
    return Stops.back().colour;
}

QImage HeatMapRenderer::cellImage(const HerdOverview& overview)
{
    const int width = static_cast<int>(std::max<std::int64_t>(1, overview.dayCount));
    const int height = static_cast<int>(std::max<std::size_t>(1, overview.animals.size()));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(gapColour());
    // A table of the colours of every 1/16 °C, as most days repeat them.
    std::array<QRgb, 4096> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = colour(static_cast<std::int16_t>(static_cast<int>(i) * 16 - 32768)).rgb();
    const QRgb gap = gapColour().rgb();
    for (std::size_t row = 0; row < overview.animals.size(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(row)));
        const std::int16_t* cells =
            overview.dailyMax.data() + row * static_cast<std::size_t>(overview.dayCount);
        for (std::int64_t d = 0; d < overview.dayCount; ++d) {
            const std::int16_t raw = cells[d];
            line[d] = raw == HerdOverview::Gap ? gap : table[(raw + 32768) / 16];
        }
    }
    return image;
}

std::size_t HeatMapRenderer::Layout::visibleRows() const
{
    return static_cast<std::size_t>(std::max(0, cells().height()) / std::max(1, rowHeight) + 1);
}

HeatMapRenderer::Layout HeatMapRenderer::layout(const HerdOverview& overview, QRect area,
                                                const QFont& font, std::size_t firstRow)
{
    const QFontMetrics fm(font);
    Layout l;
    l.area = area;
    int widest = fm.averageCharWidth() * 10;
    for (std::size_t i = 0; i < std::min<std::size_t>(overview.animals.size(), 4000); ++i)
        widest = std::max(widest, fm.horizontalAdvance(overview.animals[i].name));
    l.labelWidth = std::min(widest + 12, std::max(80, area.width() / 3));
    l.headerHeight = fm.height() * 2 + 6;
    // Rows fill the height when the herd is small, and are at least a line
    // of text high (the list scrolls) when it is large.
    const int available = std::max(1, area.height() - l.headerHeight);
    const int rows = static_cast<int>(std::max<std::size_t>(1, overview.animals.size()));
    l.rowHeight = std::clamp(available / rows, fm.height() + 2, fm.height() * 2);
    l.firstRow = firstRow;
    return l;
}

void HeatMapRenderer::draw(QPainter& painter, const HerdOverview& overview, const QImage& cells,
                           const Layout& layout, const QFont& font)
{
    const QFontMetrics fm(font);
    painter.setFont(font);
    painter.fillRect(layout.area, Qt::white);
    const QRect grid = layout.cells();
    if (overview.animals.empty() || overview.dayCount <= 0) {
        painter.setPen(QColor(110, 110, 110));
        painter.drawText(layout.area, Qt::AlignCenter,
                         QCoreApplication::translate(
                             "HeatMapRenderer",
                             "No animals yet: import downloads with File > Import into Herd..."));
        return;
    }
    const std::size_t first = std::min(layout.firstRow, overview.animals.size() - 1);
    const std::size_t shown = std::min(layout.visibleRows(), overview.animals.size() - first);
    const double dayWidth =
        static_cast<double>(grid.width()) / static_cast<double>(overview.dayCount);

    // The cells: the visible rows of the image, scaled without smoothing.
    const QRect target(grid.left(), grid.top(), grid.width(),
                       static_cast<int>(shown) * layout.rowHeight);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, cells,
                      QRect(0, static_cast<int>(first), cells.width(), static_cast<int>(shown)));

    // Row lines when rows are tall enough to need them, and the names.
    painter.setPen(QColor(255, 255, 255));
    if (layout.rowHeight >= 6)
        for (std::size_t i = 1; i < shown; ++i) {
            const int y = grid.top() + static_cast<int>(i) * layout.rowHeight;
            painter.drawLine(grid.left(), y, grid.right(), y);
        }
    if (dayWidth >= 6)
        for (std::int64_t d = 1; d < overview.dayCount; ++d) {
            const int x =
                grid.left() + static_cast<int>(std::lround(static_cast<double>(d) * dayWidth));
            painter.drawLine(x, grid.top(), x, target.bottom());
        }
    painter.setPen(QColor(40, 40, 40));
    for (std::size_t i = 0; i < shown; ++i) {
        const QRect label(layout.area.left() + 4,
                          grid.top() + static_cast<int>(i) * layout.rowHeight,
                          layout.labelWidth - 8, layout.rowHeight);
        painter.drawText(
            label, Qt::AlignLeft | Qt::AlignVCenter,
            fm.elidedText(overview.animals[first + i].name, Qt::ElideRight, label.width()));
    }

    // Dates: the month where it begins (and at the left), and day numbers
    // as often as they fit.
    const int dayLabel = fm.horizontalAdvance(QStringLiteral("00")) + 6;
    const int every = std::max(1, static_cast<int>(std::ceil(dayLabel / std::max(0.01, dayWidth))));
    const int steps[] = {1, 2, 7, 14, 28, 56, 112, 224, 448};
    int step = steps[std::size(steps) - 1];
    for (const int s : steps)
        if (s >= every) {
            step = s;
            break;
        }
    const int monthTop = layout.area.top() + 2;
    const int dayTop = monthTop + fm.height() + 2;
    double monthEnd = -1e9;
    for (std::int64_t d = 0; d < overview.dayCount; ++d) {
        const QDate date = dateOf(overview.firstDay + d);
        const double x = grid.left() + static_cast<double>(d) * dayWidth;
        if ((d == 0 || date.day() == 1) && x >= monthEnd) {
            const QString month = QLocale().toString(date, QStringLiteral("MMM yyyy"));
            painter.setPen(QColor(40, 40, 40));
            painter.drawText(QPointF(x + 1, monthTop + fm.ascent()), month);
            monthEnd = x + fm.horizontalAdvance(month) + 8;
            painter.setPen(QColor(150, 150, 150));
            painter.drawLine(QPointF(x, monthTop), QPointF(x, grid.top() - 1));
        }
        const bool labelled =
            step >= 7 ? (step == 7 ? date.dayOfWeek() == 1 : (d % step) == 0) : (d % step) == 0;
        if (labelled) {
            painter.setPen(QColor(90, 90, 90));
            painter.drawText(QRectF(x, dayTop, std::max(dayWidth * step, 1.0), fm.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, QString::number(date.day()));
        }
    }
    painter.setPen(QColor(190, 190, 190));
    painter.drawRect(grid.adjusted(0, 0, -1, -1).intersected(target.adjusted(0, 0, -1, -1)));
}

std::optional<std::pair<std::size_t, std::int64_t>>
HeatMapRenderer::cellAt(const HerdOverview& overview, const Layout& layout, QPoint point)
{
    const QRect grid = layout.cells();
    if (!grid.contains(point) || overview.dayCount <= 0 || overview.animals.empty())
        return std::nullopt;
    const std::size_t row =
        layout.firstRow + static_cast<std::size_t>((point.y() - grid.top()) / layout.rowHeight);
    if (row >= overview.animals.size())
        return std::nullopt;
    const auto day = static_cast<std::int64_t>(static_cast<double>(point.x() - grid.left()) *
                                               static_cast<double>(overview.dayCount) /
                                               static_cast<double>(grid.width()));
    return std::pair{row,
                     overview.firstDay + std::clamp<std::int64_t>(day, 0, overview.dayCount - 1)};
}

QIcon HeatMapRenderer::icon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // Four animals by four days, one with a fever.
        const std::array<double, 16> days{38.6, 38.8, 38.7, 38.9, 38.9, 39.6, 40.4, 39.8,
                                          38.5, 38.7, 38.6, 0,    38.8, 38.9, 39.1, 38.8};
        const double cell = size / 4.0;
        for (int i = 0; i < 16; ++i) {
            const QRectF r((i % 4) * cell, (i / 4) * cell, cell - (size >= 24 ? 1 : 0),
                           cell - (size >= 24 ? 1 : 0));
            painter.fillRect(r, days[static_cast<std::size_t>(i)] == 0
                                    ? gapColour()
                                    : colour(static_cast<std::int16_t>(
                                          days[static_cast<std::size_t>(i)] * 256)));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

int HeatMapRenderer::legendHeight(const QFont& font)
{
    return QFontMetrics(font).height() * 2 + 10;
}

void HeatMapRenderer::drawLegend(QPainter& painter, QRect area, const QFont& font)
{
    const QFontMetrics fm(font);
    painter.setFont(font);
    painter.fillRect(area, Qt::white);
    const QString title =
        QCoreApplication::translate("HeatMapRenderer", "Highest body temperature of the day:");
    const QString gap = QCoreApplication::translate("HeatMapRenderer", "no reading");
    int x = area.left() + 6;
    const int barTop = area.top() + 4;
    const int barHeight = fm.height();
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(QRect(x, barTop, fm.horizontalAdvance(title) + 4, barHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
    x += fm.horizontalAdvance(title) + 12;
    const int barWidth =
        std::clamp(area.right() - x - fm.horizontalAdvance(gap) - barHeight - 40, 120, 420);
    QLinearGradient gradient(x, 0, x + barWidth, 0);
    for (const Stop& s : Stops)
        gradient.setColorAt((s.celsius - LowCelsius) / (HighCelsius - LowCelsius), s.colour);
    painter.fillRect(QRect(x, barTop, barWidth, barHeight), gradient);
    painter.setPen(QColor(90, 90, 90));
    for (const Stop& s : Stops) {
        const int tx =
            x + static_cast<int>((s.celsius - LowCelsius) / (HighCelsius - LowCelsius) * barWidth);
        painter.drawLine(tx, barTop + barHeight, tx, barTop + barHeight + 3);
        const QString text = QStringLiteral("%1 °C").arg(s.celsius, 0, 'f', 1);
        const int w = fm.horizontalAdvance(text);
        painter.drawText(QRect(std::clamp(tx - w / 2, x - w / 2, x + barWidth - w / 2),
                               barTop + barHeight + 3, w + 2, fm.height()),
                         Qt::AlignCenter, text);
    }
    x += barWidth + 28;
    painter.fillRect(QRect(x, barTop, barHeight, barHeight), gapColour());
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(QRect(x + barHeight + 6, barTop, fm.horizontalAdvance(gap) + 4, barHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, gap);
}
