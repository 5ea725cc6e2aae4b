#pragma once

#include <QLineEdit>

// The name field of the marker-type editor: borderless and transparent over
// its tinted backing. Typed characters that names may not hold are refused;
// pasted or set text is cleaned (ModuleGlobal::IllegalCharacterCleaner).
// Return and Enter raise ReturnPressed and are then handled as usual.
class MarkerTypeNameField : public QLineEdit {
    Q_OBJECT
public:
    explicit MarkerTypeNameField(QWidget* parent = nullptr);

signals:
    void ReturnPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clean();
};
