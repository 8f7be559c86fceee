#pragma once

#include "herd/HerdOverview.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QRect>

#include <optional>

class QPainter;

// Draws the herd's heat map: one row per animal, one column per day, each
// cell coloured by the day's highest body temperature (grey: no reading),
// with the animals' names on the left and the dates above; and its legend.
// The cells are made once into an image of one pixel per cell, so that a
// redraw only scales the visible part of it.
class HeatMapRenderer {
public:
    // The colour scale: below Low blue, through green and yellow (the fever
    // threshold) to red at High and above.
    static constexpr double LowCelsius = 37.5;
    static constexpr double HighCelsius = 41.0;

    static QColor colour(std::int16_t raw);
    static QColor gapColour() { return {205, 205, 205}; }
    // One pixel per cell.
    static QImage cellImage(const HerdOverview& overview);

    struct Layout {
        QRect area;         // the whole widget
        int labelWidth = 0; // the names' column
        int headerHeight = 0;
        int rowHeight = 1;
        std::size_t firstRow = 0; // scrolled to
        [[nodiscard]] QRect cells() const { return area.adjusted(labelWidth, headerHeight, 0, 0); }
        [[nodiscard]] std::size_t visibleRows() const;
    };
    // The layout for a widget of `area` with the given font.
    static Layout layout(const HerdOverview& overview, QRect area, const QFont& font,
                         std::size_t firstRow);

    static void draw(QPainter& painter, const HerdOverview& overview, const QImage& cells,
                     const Layout& layout, const QFont& font);
    // The animal row and day under `point`; none outside the cells.
    static std::optional<std::pair<std::size_t, std::int64_t>>
    cellAt(const HerdOverview& overview, const Layout& layout, QPoint point);

    // The colour scale with its temperatures, and the grey of no reading.
    static void drawLegend(QPainter& painter, QRect area, const QFont& font);
    static int legendHeight(const QFont& font);
    // The herd's toolbar icon: a small heat map.
    static QIcon icon();
};
