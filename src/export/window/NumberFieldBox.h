#pragma once

#include <QWidget>

// The faint rounded box behind each of the export window's number fields.
class NumberFieldBox : public QWidget {
    Q_OBJECT
public:
    explicit NumberFieldBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
