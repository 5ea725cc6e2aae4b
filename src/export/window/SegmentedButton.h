#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QPushButton;

// A row of joined buttons of which exactly one is selected. A press selects
// the pressed segment and reports its index; the owner may select another
// segment again afterwards.
class SegmentedButton : public QWidget {
    Q_OBJECT
public:
    SegmentedButton(const QStringList& segments, QWidget* parent = nullptr);

    // The selected segment, or -1 when none is.
    int selectedSegment() const;
    void setSelectedSegment(int index);
    int segmentCount() const;
    QPushButton* segment(int index) const;

signals:
    void Pressed(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QButtonGroup* mGroup;
    QList<QPushButton*> mButtons;
};
