/*
 * Builds a two-part sidebar: a strip of selectable items on the left and a content area on the
 * right. Each TSidebarItem owns a TSidebarItemWidget placed in the strip. Clicks, Enter or Space,
 * arrow moves and the accessibility press action all end in TSimpleSidebar::SetSelectedItem. That
 * call repaints the items, shows the chosen item's content in TContentArea and emits ItemClicked.
 * New items go on top of the column, so the strip reads from the last added to the first, and Tab
 * and the arrow keys follow that order.
 */
#include "SimpleSidebar.h"

#include "StyleColors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
// Unselected items share the strip's colour, so only the selected one stands out; StripWidth is a
// minimum that AddItem widens for long captions.
constexpr TAlphaColor StripColor = 0xFFF5F5F5;
constexpr TAlphaColor SelectedColor = 0xFF0000FF;
constexpr int StripWidth = 150;
constexpr int ItemHeight = 50;
constexpr qreal ItemRadius = 8;

} // namespace

// The clickable body of an item: a background rounded on its left, the icon and the caption.
class TSidebarItemWidget : public QWidget {
public:
    // The widget lives in the strip but keeps the sidebar and its item, so keys, clicks and
    // accessibility can act on them; StrongFocus lets both Tab and a click focus it.
    TSidebarItemWidget(QWidget* AParent, TSimpleSidebar* ASidebar, TSidebarItem* AItem)
        : QWidget(AParent), FSidebar(ASidebar), FItem(AItem) {
        setFixedHeight(ItemHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto* row = new QHBoxLayout(this);
        // The caption may run to the strip's edge: the strip is narrow for wide fonts.
        row->setContentsMargins(15, 5, 0, 5);
        row->setSpacing(10);
        IconLabel = new QLabel(this);
        IconLabel->setFixedWidth(25);
        IconLabel->setAlignment(Qt::AlignCenter);
        CaptionLabel = new QLabel(this);
        CaptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(IconLabel);
        row->addWidget(CaptionLabel, 1);
    }

    // A selected item turns white with blue bold text, the others take the strip colour with grey
    // normal text; update() is needed because the background is drawn in paintEvent, not by the
    // palette.
    void Show(bool ASelected) {
        FBackground = ASelected ? TColorNames::White : StripColor;
        const QString color = ColorName(ASelected ? SelectedColor : TColorNames::Grey);
        IconLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(color));
        CaptionLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: %2;")
                                        .arg(color, ASelected ? "bold" : "normal"));
        update();
    }

    QLabel* IconLabel;
    QLabel* CaptionLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        QPainterPath path;
        // The path runs one pixel past right() and bottom(), which for an integer rect stop one
        // short of the edge, so the fill reaches the last column and row. Only the left corners
        // are rounded, inside 16-pixel squares for ItemRadius 8.
        path.moveTo(box.right() + 1, box.top());
        path.lineTo(box.left() + ItemRadius, box.top());
        path.arcTo(QRectF(box.left(), box.top(), 2 * ItemRadius, 2 * ItemRadius), 90, 90);
        path.lineTo(box.left(), box.bottom() + 1 - ItemRadius);
        path.arcTo(
            QRectF(box.left(), box.bottom() + 1 - 2 * ItemRadius, 2 * ItemRadius, 2 * ItemRadius),
            180, 90);
        path.lineTo(box.right() + 1, box.bottom() + 1);
        path.closeSubpath();
        painter.fillPath(path, QColor::fromRgba(FBackground));
        // The focus ring is drawn only while the item has focus; the focus events below repaint to
        // show or clear it.
        if (hasFocus()) {
            painter.setPen(QPen(QColor(0x1E, 0x90, 0xFF), 2));
            painter.drawPath(path);
        }
    }
    // Up and down move along the strip as it reads; Enter and Space choose the item.
    void keyPressEvent(QKeyEvent* AEvent) override {
        switch (AEvent->key()) {
        case Qt::Key_Up:
            FSidebar->MoveSelection(FItem, -1);
            return;
        case Qt::Key_Down:
            FSidebar->MoveSelection(FItem, 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            FSidebar->SetSelectedItem(FItem);
            return;
        default:
            QWidget::keyPressEvent(AEvent);
        }
    }
    // Repaints so paintEvent adds the focus ring.
    void focusInEvent(QFocusEvent* AEvent) override {
        QWidget::focusInEvent(AEvent);
        update();
    }
    // Repaints so paintEvent drops the focus ring.
    void focusOutEvent(QFocusEvent* AEvent) override {
        QWidget::focusOutEvent(AEvent);
        update();
    }
    // Only the left button selects; other buttons are ignored and not passed on.
    void mousePressEvent(QMouseEvent* AEvent) override {
        if (AEvent->button() == Qt::LeftButton)
            FSidebar->SetSelectedItem(FItem);
    }

private:
public:
    // Makes a new interface on each call; the accessibility factory below calls it.
    QAccessibleInterface* Accessible();

private:
    TSimpleSidebar* FSidebar;
    TSidebarItem* FItem;
    TAlphaColor FBackground{StripColor};
};

// White background with a margin-free layout, so a shown page fills the area.
TContentArea::TContentArea(TSimpleSidebar* AOwner) : QWidget(AOwner), FOwner(AOwner) {
    setObjectName(QStringLiteral("FContentArea"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
}

// Hides every direct child, then shows AControl alone. The first time a page is shown it is added
// to the layout, which also makes it a child. A null control leaves the area empty.
void TContentArea::ShowContent(QWidget* AControl) {
    for (QWidget* page : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        page->hide();
    if (!AControl)
        return;
    if (FLayout->indexOf(AControl) < 0)
        FLayout->addWidget(AControl);
    AControl->show();
}

namespace {
// A sidebar item as assistive tools see it: a page tab, selected or not, pressed to show its page.
class TSidebarItemAccessible : public QAccessibleWidget {
public:
    // Reported as a page tab, with the item's caption as its name and its selected flag as its
    // state.
    TSidebarItemAccessible(TSidebarItemWidget* AWidget, TSimpleSidebar* ASidebar,
                           TSidebarItem* AItem)
        : QAccessibleWidget(AWidget, QAccessible::PageTab), FSidebar(ASidebar), FItem(AItem) {}

    QString text(QAccessible::Text AText) const override {
        if (AText == QAccessible::Name)
            return FItem->Caption();
        return QAccessibleWidget::text(AText);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = FItem->IsSelected();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& AAction) override {
        if (AAction == pressAction())
            FSidebar->SetSelectedItem(FItem);
    }

private:
    TSimpleSidebar* FSidebar;
    TSidebarItem* FItem;
};

// Qt asks this factory for each object's interface; returning null for anything that is not an
// item widget leaves it to the other factories.
QAccessibleInterface* SidebarItemAccessible(const QString&, QObject* AObject) {
    auto* widget = dynamic_cast<TSidebarItemWidget*>(AObject);
    return widget ? widget->Accessible() : nullptr;
}
} // namespace

QAccessibleInterface* TSidebarItemWidget::Accessible() {
    return new TSidebarItemAccessible(this, FSidebar, FItem);
}

TSidebarItem::TSidebarItem(TSimpleSidebar* AOwner) : FOwner(AOwner) {
    // The static local runs the lambda once per process, when the first item is made, so the
    // factory is installed only once.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&SidebarItemAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Show(false) gives the new item its unselected look before it is added.
    FContainer = new TSidebarItemWidget(AOwner->SidebarRect(), AOwner, this);
    FContainer->Show(false);
}

TSidebarItem::~TSidebarItem() {
    delete FContainer;
}

QString TSidebarItem::Caption() const {
    return FContainer->CaptionLabel->text();
}
void TSidebarItem::SetCaption(const QString& AValue) {
    FContainer->CaptionLabel->setText(AValue);
}
QString TSidebarItem::Icon() const {
    return FContainer->IconLabel->text();
}
void TSidebarItem::SetIcon(const QString& AValue) {
    FContainer->IconLabel->setText(AValue);
}
QWidget* TSidebarItem::Container() const {
    return FContainer;
}

// Changes only the item's look and flag; the sidebar's selected item is kept in step only through
// SetSelectedItem.
void TSidebarItem::SetIsSelected(bool AValue) {
    FIsSelected = AValue;
    FContainer->Show(AValue);
}

// The strip has a fixed width at the left, and the content area takes the rest through stretch 1.
TSimpleSidebar::TSimpleSidebar(QWidget* AOwner) : QWidget(AOwner) {
    setObjectName(QStringLiteral("FSidebar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    FSidebarRect = new QWidget(this);
    FSidebarRect->setObjectName(QStringLiteral("FSidebarRect"));
    FSidebarRect->setFixedWidth(StripWidth);
    FSidebarRect->setAutoFillBackground(true);
    QPalette palette = FSidebarRect->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(StripColor));
    FSidebarRect->setPalette(palette);
    auto* strip = new QVBoxLayout(FSidebarRect);
    strip->setContentsMargins(0, 2, 0, 0);
    strip->setSpacing(0);
    FItemColumn = new QVBoxLayout;
    FItemColumn->setSpacing(4); // 2 below one item and 2 above the next
    strip->addLayout(FItemColumn);
    strip->addStretch(1);

    FContentArea = new TContentArea(this);
    row->addWidget(FSidebarRect);
    row->addWidget(FContentArea, 1);
}

TSimpleSidebar::~TSimpleSidebar() {
    ClearItems();
}

// The content is only attached here; it is added to the content area and shown when the item is
// first selected.
TSidebarItem* TSimpleSidebar::AddItem(const QString& ACaption, const QString& AIcon,
                                      QWidget* AContent) {
    auto* item = new TSidebarItem(this);
    item->SetCaption(ACaption);
    item->SetIcon(AIcon);
    item->SetContent(AContent);
    auto* container = item->Container();
    container->setContentsMargins(0, 0, 0, 0);
    // Tab walks the strip as it reads: the new item, on top, comes before the ones below it.
    if (!FItems.isEmpty())
        setTabOrder(container, FItems.constLast()->Container());
    FItems.append(item);
    // Inserting at index 0 puts the newest item at the top of the column.
    FItemColumn->insertWidget(0, container);
    // The strip is as wide as its widest caption needs when selected (bold), at least its design
    // width.
    QFont bold = container->font();
    bold.setPixelSize(14);
    bold.setBold(true);
    // Example: a bold caption 100 pixels wide needs 15 + 25 + 10 + 100 + 10 = 160, so the strip
    // grows from 150 to 160. std::max never lets a shorter caption shrink it.
    const int needed = 15 + 25 + 10 + QFontMetrics(bold).horizontalAdvance(ACaption) + 10;
    FSidebarRect->setFixedWidth(std::max(FSidebarRect->width(), needed));
    FItemColumn->setContentsMargins(2, 0, 0, 0);
    return item;
}

// The selection is cleared before the items are deleted, so it never points at a deleted item. The
// page last shown stays in the content area.
void TSimpleSidebar::ClearItems() {
    FSelectedItem = nullptr;
    qDeleteAll(FItems);
    FItems.clear();
}

void TSimpleSidebar::MoveSelection(TSidebarItem* AFrom, int AStep) {
    // The strip reads from the last item added down to the first.
    const qsizetype index = FItems.indexOf(AFrom) - AStep;
    if (index < 0 || index >= FItems.size())
        return;
    TSidebarItem* next = FItems[index];
    SetSelectedItem(next);
    // Focus follows the selection, so the next arrow key starts from the new item.
    next->Container()->setFocus(Qt::TabFocusReason);
}

void TSimpleSidebar::SetSelectedItem(TSidebarItem* AItem) {
    // Choosing the item that is already selected returns early: no repaint, no page change and no
    // ItemClicked.
    if (!AItem || AItem == FSelectedItem)
        return;
    for (TSidebarItem* item : FItems)
        item->SetIsSelected(false);
    FSelectedItem = AItem;
    AItem->SetIsSelected(true);
    FContentArea->ShowContent(AItem->Content());
    emit ItemClicked(AItem);
}
