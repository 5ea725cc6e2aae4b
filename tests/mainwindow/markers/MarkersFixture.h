#pragma once

#include "controls/IDialogs.h"
#include "mainwindow/support/Window1Fixture.h"
#include "model/Marker.h"

#include <QList>
#include <QStringList>
#include <functional>

class lbMarkersList;
class lbMarkerTypes;
class Window1Markers;

// Answers the entry popup and the message dialog from scripts and records
// what was asked. An empty popup script answers a cancel (Escape); an
// empty message script answers "" (the dialog ended without a button).
class MarkerDialogs : public IDialogs {
public:
    QString messageDialog(const MessageDialogRequest& request) override;
    PopupEntryResult popupEntry(const PopupEntryRequest& request) override;
    void standardMessage(const QString& text) override { standard << text; }

    // The endings of an entry.
    static PopupEntryResult typed(const QString& text);  // Return
    static PopupEntryResult tabbed(const QString& text); // Tab
    static PopupEntryResult cancelled();                 // Escape
    static PopupEntryResult closedWithoutEntry();        // lost the focus

    QList<PopupEntryResult> popupAnswers;
    QStringList messageAnswers;
    QList<PopupEntryRequest> popups;
    QList<MessageDialogRequest> messages;
    QStringList standard;
    // Runs while a popup is "open" (before it answers).
    std::function<void(const PopupEntryRequest&)> whileOpen;
};

// The main window on a loaded track whose primary file exists, with the
// default marker types (IDs 1 Choreo, 2 Audio, 3 Video, 4 Notes,
// 5 Lighting, 6 Pyro, 7 Automation) and scripted dialogs.
class MarkersFixture : public Window1Fixture {
public:
    // What the list shows.
    struct Row {
        QString time;
        QString type;
        QString note;
        QString fade;
        bool selected = false;
        bool operator==(const Row&) const = default;
    };
    // The loaded track's MARKERS rows in position order.
    struct Stored {
        double position = 0.0;
        qint64 type = 0;
        QString note;
        double fade = 0.0;
        QString selected;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    // Adds the track (120 s at 25 fps unless told) and opens the window on it.
    Window1* openOnTrack(double duration = 120.0, qint64 frameRate = 25, double offset = 0.0);
    qint64 addMarker(double position, qint64 type, const QString& note = {}, bool selected = false,
                     double fade = 0.0);
    qint64 addMarkerOnTrack(qint64 track, double position, qint64 type, const QString& note = {},
                            bool selected = false, double fade = 0.0);
    void setTypeFlag(qint64 type, const char* column, qint64 value);
    void setPlayhead(double seconds);
    // Rebuilds the list from the database.
    void rebuild();

    lbMarkersList* list() const;
    lbMarkerTypes* bar() const;
    Window1Markers& markers() const;

    QList<Row> rows() const;
    QList<Stored> stored() const;
    // Clicks a cell of the list with the left button (row must be shown).
    void clickCell(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Presses the bar's button of a column.
    void pressBarColumn(int column);

    TempDir media;
    MarkerDialogs entries;
    qint64 trackId = 0;
};

std::ostream& operator<<(std::ostream& os, const MarkersFixture::Row& row);
