#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

// Edge locks of a form control: a locked edge keeps its distance to the same
// edge of the control's parent when the parent moves or changes size; a
// control locked on two opposite edges stretches; an unlocked edge keeps the
// control's size.
namespace FormLock {
enum : int { Top = 1, Left = 2, Bottom = 4, Right = 8, None = 0 };
} // namespace FormLock

// Lays out a window's form. Every control is a direct child of the window's
// content widget, so creation order is stacking order and no control is cut
// off by its parent (both splitter handles stick out of their panels). The
// parent a control has in the form is kept here: a control follows its
// parent's moves and size changes by its edge locks, also when code moves the
// parent, and tab order runs within each parent by tab index.
class FormLayout : public QObject {
    Q_OBJECT
public:
    explicit FormLayout(QWidget* content, QObject* parent = nullptr);

    // Adds a control on top of the ones added before. rect is in the
    // window's content coordinates; parentName empty means the window.
    void add(const QString& name, QWidget* widget, const QString& parentName, const QRect& rect, int locks,
             int tabIndex);

    QWidget* widget(const QString& name) const;
    QString nameOf(const QWidget* widget) const;
    // Empty for a control placed on the window.
    QString parentOf(const QString& name) const;
    int locks(const QString& name) const;
    int tabIndex(const QString& name) const;
    int creationIndex(const QString& name) const;
    // Every control in creation order.
    QStringList names() const;
    // The control's rectangle in the window's content coordinates.
    QRect rect(const QString& name) const;

    // Brings every control in line with its parent's current rectangle.
    // Runs by itself whenever a control or the content moves or is resized
    // while shown; call it when changes were made while hidden.
    void sync();

    // Sets the focus order: controls of one parent by tab index (creation
    // order among equals), each parent's children right after the parent.
    void applyTabOrder();
    // The focus chain applyTabOrder sets, focusable controls only.
    QStringList tabChain() const;

    // Open handlers, run in creation order of their controls (and in the
    // order they were added for one control).
    void addOpenHandler(const QString& name, std::function<void()> handler);
    void runOpenHandlers();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QString name;
        QPointer<QWidget> widget;
        int parent = -1;
        int locks = 0;
        int tab = 0;
        QRect last;
    };
    static QRect anchored(const QRect& child, const QRect& parentBefore, const QRect& parentAfter, int locks);
    void appendChain(int parent, QList<int>& chain) const;

    QWidget* m_content;
    QList<Item> m_items;
    QHash<QString, int> m_index;
    QSize m_lastContentSize;
    bool m_syncing = false;
    QList<std::pair<int, std::function<void()>>> m_openHandlers;
};
