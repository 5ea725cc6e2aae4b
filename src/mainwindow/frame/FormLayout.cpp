/*
 * Keeps a form's widgets in place as its content widget changes size. The widgets are all direct
 * children of the content, while the form's nesting lives in a list of items that name their
 * parent by index. Resize and move events arrive through an event filter and start sync, which
 * compares each parent's previous and present rectangle and shifts the children by their locks.
 * Parents must be added before their children, because sync, the indexes and the order of the open
 * handlers rest on creation order.
 */
#include "mainwindow/frame/FormLayout.h"

#include <QEvent>
#include <algorithm>

FormLayout::FormLayout(QWidget* content, QObject* parent)
    : QObject(parent), m_content(content), m_lastContentSize(content->size()) {
    m_content->installEventFilter(this);
}

void FormLayout::add(const QString& name, QWidget* widget, const QString& parentName, const QRect& rect,
                     int locks, int tabIndex) {
    Q_ASSERT(widget && !m_index.contains(name));
    Item item;
    item.name = name;
    item.widget = widget;
    // An index of -1 stands for the content itself.
    item.parent = parentName.isEmpty() ? -1 : m_index.value(parentName, -1);
    Q_ASSERT(parentName.isEmpty() || item.parent >= 0);
    item.locks = locks;
    item.tab = tabIndex;
    widget->setObjectName(name);
    if (widget->parentWidget() != m_content)
        widget->setParent(m_content);
    widget->setGeometry(rect);
    // All widgets are siblings, so raising each new one stacks children above the parents added
    // before them.
    widget->raise();
    // Read back rather than copied from rect, since a widget's size limits can alter what it was
    // given. The filter goes on last, so this first placement starts no sync.
    item.last = widget->geometry();
    m_index.insert(name, static_cast<int>(m_items.size()));
    m_items << item;
    widget->installEventFilter(this);
}

QWidget* FormLayout::widget(const QString& name) const {
    const int i = m_index.value(name, -1);
    return i < 0 ? nullptr : m_items[i].widget.data();
}

QString FormLayout::nameOf(const QWidget* widget) const {
    for (const Item& item : m_items)
        if (item.widget == widget)
            return item.name;
    return {};
}

// A top-level item and an unknown name both give an empty text.
QString FormLayout::parentOf(const QString& name) const {
    const int i = m_index.value(name, -1);
    if (i < 0 || m_items[i].parent < 0)
        return {};
    return m_items[m_items[i].parent].name;
}

int FormLayout::locks(const QString& name) const {
    const int i = m_index.value(name, -1);
    return i < 0 ? 0 : m_items[i].locks;
}

int FormLayout::tabIndex(const QString& name) const {
    const int i = m_index.value(name, -1);
    return i < 0 ? -1 : m_items[i].tab;
}

int FormLayout::creationIndex(const QString& name) const {
    return m_index.value(name, -1);
}

QStringList FormLayout::names() const {
    QStringList out;
    for (const Item& item : m_items)
        out << item.name;
    return out;
}

QRect FormLayout::rect(const QString& name) const {
    const QWidget* w = widget(name);
    return w ? w->geometry() : QRect();
}

// Moves or stretches a child by how far its parent's edges moved. If a parent at 0 grows from 100
// to 160 wide, a child at x 10 and 30 wide becomes 90 wide when locked left and right, and moves
// to x 70 when locked right only. With left or neither it follows the left edge and stays at 10.
QRect FormLayout::anchored(const QRect& child, const QRect& before, const QRect& after, int locks) {
    const int dLeft = after.left() - before.left();
    const int dRight = (after.x() + after.width()) - (before.x() + before.width());
    const int dTop = after.top() - before.top();
    const int dBottom = (after.y() + after.height()) - (before.y() + before.height());
    int x = child.x();
    int y = child.y();
    int w = child.width();
    int h = child.height();
    const bool left = locks & FormLock::Left;
    const bool right = locks & FormLock::Right;
    const bool top = locks & FormLock::Top;
    const bool bottom = locks & FormLock::Bottom;
    if (left && right) {
        x += dLeft;
        w += dRight - dLeft;
    } else if (right) {
        x += dRight;
    } else {
        x += dLeft;
    }
    if (top && bottom) {
        y += dTop;
        h += dBottom - dTop;
    } else if (bottom) {
        y += dBottom;
    } else {
        y += dTop;
    }
    // A stretched width of 30 under a parent shrinking by 50 would be -20; it stops at 0.
    return QRect(x, y, std::max(0, w), std::max(0, h));
}

void FormLayout::sync() {
    // The setGeometry calls below send resize and move events back through the filter, which must
    // not start a second pass.
    if (m_syncing)
        return;
    m_syncing = true;
    const QRect rootBefore(QPoint(0, 0), m_lastContentSize);
    const QRect rootAfter(QPoint(0, 0), m_content->size());
    // The loop overwrites each item's last rectangle, so the old ones are copied first for the
    // children to compare with.
    QList<QRect> before;
    before.reserve(m_items.size());
    for (const Item& item : m_items)
        before << item.last;
    // A parent always comes before its children, so one pass in creation
    // order carries every change down the tree.
    for (Item& item : m_items) {
        // An item without a widget keeps its last rectangle, so its children see no change in
        // their parent.
        if (!item.widget)
            continue;
        const QRect parentBefore = item.parent < 0 ? rootBefore : before[item.parent];
        const QRect parentAfter = item.parent < 0 ? rootAfter : m_items[item.parent].last;
        if (parentBefore != parentAfter)
            item.widget->setGeometry(
                anchored(item.widget->geometry(), parentBefore, parentAfter, item.locks));
        // Also picks up a widget moved from outside: it stays where it was put, and its children,
        // later in this pass, follow it.
        item.last = item.widget->geometry();
    }
    m_lastContentSize = m_content->size();
    m_syncing = false;
}

bool FormLayout::eventFilter(QObject* watched, QEvent* event) {
    if (!m_syncing && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // Child positions are relative to the content, so moving the content changes none of them.
        if (watched == m_content && event->type() == QEvent::Move)
            return QObject::eventFilter(watched, event);
        sync();
    }
    return QObject::eventFilter(watched, event);
}

// Walks depth first: each item is followed by its whole subtree before its next sibling. Siblings
// go by tab index, and equal ones keep creation order.
void FormLayout::appendChain(int parent, QList<int>& chain) const {
    QList<int> children;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].parent == parent)
            children << i;
    std::stable_sort(children.begin(), children.end(),
                     [this](int a, int b) { return m_items[a].tab < m_items[b].tab; });
    for (int child : children) {
        chain << child;
        appendChain(child, chain);
    }
}

QStringList FormLayout::tabChain() const {
    QList<int> chain;
    appendChain(-1, chain);
    QStringList out;
    for (int i : chain) {
        const QWidget* w = m_items[i].widget;
        // Filtered only after the walk, so a panel that takes no tab focus still contributes its
        // children.
        if (w && w->focusPolicy() & Qt::TabFocus)
            out << m_items[i].name;
    }
    return out;
}

void FormLayout::applyTabOrder() {
    const QStringList chain = tabChain();
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(widget(chain[i - 1]), widget(chain[i]));
}

void FormLayout::addOpenHandler(const QString& name, std::function<void()> handler) {
    const int i = m_index.value(name, -1);
    Q_ASSERT(i >= 0);
    m_openHandlers << std::make_pair(i, std::move(handler));
}

void FormLayout::runOpenHandlers() {
    // Sorting and running a copy keeps the loop valid if a handler adds another, which then waits
    // for the next call. Handlers run in their items' creation order, those of one item as
    // registered, and they stay registered afterwards.
    auto handlers = m_openHandlers;
    std::stable_sort(handlers.begin(), handlers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& handler : handlers)
        handler.second();
}
