#include "herd/ui/HeatMapView.h"

#include "data/CsvExport.h"
#include "herd/render/HeatMapRenderer.h"

#include <QDate>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

HeatMapView::HeatMapView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
}

void HeatMapView::setOverview(std::shared_ptr<const HerdOverview> overview)
{
    m_overview = std::move(overview);
    m_cells = m_overview ? HeatMapRenderer::cellImage(*m_overview) : QImage();
    updateScrollBar();
    viewport()->update();
}

void HeatMapView::updateScrollBar()
{
    if (!m_overview) {
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const auto layout = HeatMapRenderer::layout(*m_overview, viewport()->rect(), font(), 0);
    const int rows = static_cast<int>(m_overview->animals.size());
    const int fit = std::max(1, layout.cells().height() / std::max(1, layout.rowHeight));
    verticalScrollBar()->setRange(0, std::max(0, rows - fit));
    verticalScrollBar()->setPageStep(fit);
}

void HeatMapView::render(QPainter& painter, QRect area) const
{
    if (!m_overview)
        return;
    const auto layout = HeatMapRenderer::layout(
        *m_overview, area, font(), static_cast<std::size_t>(verticalScrollBar()->value()));
    HeatMapRenderer::draw(painter, *m_overview, m_cells, layout, font());
}

void HeatMapView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(viewport());
    if (!m_overview) {
        painter.fillRect(viewport()->rect(), Qt::white);
        return;
    }
    render(painter, viewport()->rect());
}

void HeatMapView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

std::optional<QPoint> HeatMapView::cellCentre(std::size_t row, std::int64_t day) const
{
    if (!m_overview || m_overview->dayCount <= 0)
        return std::nullopt;
    const auto layout =
        HeatMapRenderer::layout(*m_overview, viewport()->rect(), font(),
                                static_cast<std::size_t>(verticalScrollBar()->value()));
    if (row < layout.firstRow || row >= layout.firstRow + layout.visibleRows() ||
        day < m_overview->firstDay || day >= m_overview->firstDay + m_overview->dayCount)
        return std::nullopt;
    const QRect grid = layout.cells();
    const double dayWidth =
        static_cast<double>(grid.width()) / static_cast<double>(m_overview->dayCount);
    return QPoint(
        grid.left() +
            static_cast<int>((static_cast<double>(day - m_overview->firstDay) + 0.5) * dayWidth),
        grid.top() + static_cast<int>(row - layout.firstRow) * layout.rowHeight +
            layout.rowHeight / 2);
}

void HeatMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_overview || event->button() != Qt::LeftButton)
        return;
    const auto layout =
        HeatMapRenderer::layout(*m_overview, viewport()->rect(), font(),
                                static_cast<std::size_t>(verticalScrollBar()->value()));
    if (const auto cell = HeatMapRenderer::cellAt(*m_overview, layout, event->position().toPoint()))
        Q_EMIT cellClicked(m_overview->animals[cell->first].id, cell->second);
}

bool HeatMapView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_overview) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const auto layout =
            HeatMapRenderer::layout(*m_overview, viewport()->rect(), font(),
                                    static_cast<std::size_t>(verticalScrollBar()->value()));
        if (const auto cell = HeatMapRenderer::cellAt(*m_overview, layout, help->pos())) {
            const std::int16_t raw = m_overview->cell(cell->first, cell->second);
            const QString date = QDate(1970, 1, 1).addDays(cell->second).toString(Qt::ISODate);
            QString text = raw == HerdOverview::Gap
                               ? tr("%1, %2: no body temperature")
                                     .arg(m_overview->animals[cell->first].name, date)
                               : tr("%1, %2: highest %3 °C")
                                     .arg(m_overview->animals[cell->first].name, date,
                                          CsvExport::temperatureText(raw));
            text += QLatin1Char('\n') + tr("Click to open the timeline at this day.");
            QToolTip::showText(help->globalPos(), text, viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
