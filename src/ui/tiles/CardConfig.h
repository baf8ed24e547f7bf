#pragma once

#include "StatusCard.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

// One tile of a product's tile list; its title also heads the journal column.
struct TCardConfigItem {
    QString Title;
    QString Icon;
    TCardType CardType{TCardType::ctDefault};
    QString DefaultValue;
    // Appended to the default value of a numeric tile and shown in the journal header.
    QString UnitText;
    // Only visible entries get a tile and a journal column.
    bool Visible{true};
    // Kept with the entry; nothing shows it.
    QString Group;
};

// The ordered tile list of one product. Owned by TCardConfigManager.
class TProductConfig {
public:
    explicit TProductConfig(const QString& AProductName) : FProductName(AProductName) {}

    void AddCard(const QString& ATitle, const QString& AIcon, TCardType ACardType,
                 const QString& ADefaultValue, const QString& AUnitText, bool AVisible,
                 const QString& AGroup);

    const QString& ProductName() const { return FProductName; }
    const std::vector<TCardConfigItem>& CardConfigs() const { return FCardConfigs; }

private:
    QString FProductName;
    std::vector<TCardConfigItem> FCardConfigs;
};

// The tile lists of every product under their keys (compared exactly, case included) and which
// product is current. Owned by the main page.
class TCardConfigManager {
public:
    // Does nothing for a key that is already registered: its entries stay.
    void RegisterProduct(const QString& AProductName);
    // Does nothing for a key that was never registered.
    void AddCardToProduct(const QString& AProductName, const QString& ATitle, const QString& AIcon,
                          TCardType ACardType, const QString& ADefaultValue,
                          const QString& AUnitText, bool AVisible, const QString& AGroup);
    // Null for a key that is not registered.
    TProductConfig* GetProductConfig(const QString& AProductName) const;
    // An unregistered key leaves the current product as it was.
    void SetCurrentProduct(const QString& AProductName);
    TProductConfig* GetCurrentProductConfig() const;
    QStringList GetAvailableProducts() const;

private:
    std::map<QString, std::unique_ptr<TProductConfig>> FProducts;
    QString FCurrentProduct;
};
