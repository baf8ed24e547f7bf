#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;
class TSimpleSidebar;
class TSidebarItemWidget;

// The page area beside the strip: shows one page at a time. Owned by the sidebar.
class TContentArea : public QWidget {
    Q_OBJECT

public:
    explicit TContentArea(TSimpleSidebar* AOwner);
    // Hides every page the area holds, then puts AControl in, filling the area, and shows it.
    void ShowContent(QWidget* AControl);

private:
    TSimpleSidebar* FOwner;
    QVBoxLayout* FLayout;
};

// One entry of the strip: icon, caption and the page it shows. Owned by the sidebar's list; its
// container widget is owned by the strip and destroyed with the item.
class TSidebarItem {
public:
    explicit TSidebarItem(TSimpleSidebar* AOwner);
    ~TSidebarItem();

    TSidebarItem(const TSidebarItem&) = delete;
    TSidebarItem& operator=(const TSidebarItem&) = delete;

    QString Caption() const;
    void SetCaption(const QString& AValue);
    QString Icon() const;
    void SetIcon(const QString& AValue);
    QWidget* Content() const { return FContent; }
    void SetContent(QWidget* AValue) { FContent = AValue; }
    std::int32_t Tag() const { return FTag; }
    void SetTag(std::int32_t AValue) { FTag = AValue; }
    bool IsSelected() const { return FIsSelected; }
    // Shows the item selected (white, blue, bold caption) or not (the strip's grey).
    void SetIsSelected(bool AValue);
    QWidget* Container() const;

private:
    TSimpleSidebar* FOwner;
    TSidebarItemWidget* FContainer;
    QWidget* FContent{nullptr};
    std::int32_t FTag{0};
    bool FIsSelected{false};
};

// Navigation of the window: a strip of items on the left and the content area that shows the
// selected item's page. Owned by its Qt parent; owns its items.
class TSimpleSidebar : public QWidget {
    Q_OBJECT

public:
    explicit TSimpleSidebar(QWidget* AOwner);
    ~TSimpleSidebar() override;

    // The new item stands above the items added before it.
    TSidebarItem* AddItem(const QString& ACaption, const QString& AIcon, QWidget* AContent);
    void ClearItems();

    TSidebarItem* SelectedItem() const { return FSelectedItem; }
    // Selecting the selected item again does nothing; otherwise the item's page is shown and
    // ItemClicked emitted.
    void SetSelectedItem(TSidebarItem* AItem);
    // Selects the item AStep places below AFrom as the strip reads (above when negative) and
    // gives it the focus; nothing past either end.
    void MoveSelection(TSidebarItem* AFrom, int AStep);
    TContentArea* ContentArea() const { return FContentArea; }
    // The strip's background, which also holds whatever a page docks at its bottom.
    QWidget* SidebarRect() const { return FSidebarRect; }
    const QList<TSidebarItem*>& Items() const { return FItems; }

signals:
    void ItemClicked(TSidebarItem* AItem);

private:
    TContentArea* FContentArea;
    TSidebarItem* FSelectedItem{nullptr};
    QList<TSidebarItem*> FItems;
    QWidget* FSidebarRect;
    QVBoxLayout* FItemColumn;
};
