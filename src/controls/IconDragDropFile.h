#pragma once

#include "controls/KitCanvas.h"

#include <QStringList>

class QMimeData;

// A media slot's drop target: a translucent panel with a drop icon and two
// caption lines. It takes a file dropped on it (the owner says which kinds
// with AcceptFileDrop) and, when clicked, lets the owner open a file dialog.
// After a drop it stays busy (DropProcessingInProgress) until the owner has
// processed the file; clicks then raise nothing. Controls the owner puts on
// it (the progress of that processing) stand on its panel alone: while one
// of them shows, the icon and captions are not drawn beneath it.
class IconDragDropFile : public KitCanvas {
    Q_OBJECT
public:
    explicit IconDragDropFile(QWidget* parent = nullptr);

    QString CaptionLine1 = QStringLiteral("Drag Media");
    QString CaptionLine2 = QStringLiteral("File Here");
    // Absolute path of the file of the last drop; empty before any.
    QString droppedFile;
    bool DropProcessingInProgress = false;
    bool mHighlight = false;
    // Only the background panel is drawn, and no hover look.
    bool statusIsHidden = false;

    // Accepts drags of local files with one of these extensions (without the
    // dot, any letter case). Nothing is accepted before this is called.
    void AcceptFileDrop(const QStringList& extensions);
    // The file of a drag that this target takes: the first local file of an
    // accepted kind; empty when there is none.
    QString acceptedFileOf(const QMimeData* mime) const;

    // The panel's transparency now.
    double panelTransparency() const;
    // The larger icon and captions are used when both sides exceed 300.
    bool usesLargeVariant() const;

signals:
    void DroppedOn();
    void Pressed();

protected:
    bool mouseDown(int x, int y) override;
    void mouseUp(int x, int y) override;
    void mouseExit() override;
    void paint(QPainter& p) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool carriesShownControl() const;

    QStringList m_extensions;
};
