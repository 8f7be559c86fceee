#pragma once

#include "herd/HerdClock.h"
#include "herd/HerdTypes.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

// The herd window's animals table: one row per animal. Name, ear tag and
// notes are edited in place; the edit goes to the store through `Editor`,
// and a refused one keeps the old text.
class HerdTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Name,
        EarTag,
        Logger,
        Implant,
        LastDownload,
        DataUntil,
        DaysCovered,
        LatestBodyTemp,
        FeverEpisodes,
        Notes,
        ColumnCount
    };
    // Saves an edit (the animal's name before it, the column, the new
    // text); false with the message when the store refused it.
    using Editor = std::function<bool(const QString& animal, Column column, const QString& text,
                                      QString* error)>;

    explicit HerdTableModel(QObject* parent = nullptr);

    void setAnimals(std::vector<AnimalRow> animals, HerdZone zone);
    void setEditor(Editor editor) { m_editor = std::move(editor); }
    [[nodiscard]] const std::vector<AnimalRow>& animals() const { return m_animals; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    // An edit the store refused, with its message.
    void editFailed(const QString& message);

private:
    [[nodiscard]] QString timeText(std::optional<std::int64_t> utc) const;

    std::vector<AnimalRow> m_animals;
    HerdZone m_zone;
    Editor m_editor;
};
