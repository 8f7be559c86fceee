#pragma once

#include "herd/HerdOverview.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <memory>

// The heat map of the herd window: animals × days, scrolled by rows. A
// click on a cell asks for that animal's timeline at that day.
class HeatMapView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit HeatMapView(QWidget* parent = nullptr);

    void setOverview(std::shared_ptr<const HerdOverview> overview);
    [[nodiscard]] const HerdOverview* overview() const { return m_overview.get(); }
    // Where a cell is drawn now (its centre), for the tests; none when it
    // is scrolled out of sight.
    [[nodiscard]] std::optional<QPoint> cellCentre(std::size_t row, std::int64_t day) const;
    // Draws the whole map as the widget does, into `painter` (the bench).
    void render(QPainter& painter, QRect area) const;

Q_SIGNALS:
    void cellClicked(std::int64_t animalId, std::int64_t day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateScrollBar();

    std::shared_ptr<const HerdOverview> m_overview;
    QImage m_cells;
};
