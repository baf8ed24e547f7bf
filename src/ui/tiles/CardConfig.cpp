/*
 * Keeps an ordered tile list for each product in a map of owned TProductConfig objects keyed by
 * product name, together with the name of the current product. A product must be registered before
 * cards can be added to it or before it can become current. Lookups return null and never create
 * entries.
 */
#include "CardConfig.h"

void TProductConfig::AddCard(const QString& ATitle, const QString& AIcon, TCardType ACardType,
                             const QString& ADefaultValue, const QString& AUnitText, bool AVisible,
                             const QString& AGroup) {
    // Cards are appended in call order, and a title that repeats is still added.
    FCardConfigs.push_back({ATitle, AIcon, ACardType, ADefaultValue, AUnitText, AVisible, AGroup});
}

void TCardConfigManager::RegisterProduct(const QString& AProductName) {
    if (!FProducts.contains(AProductName))
        FProducts.emplace(AProductName, std::make_unique<TProductConfig>(AProductName));
}

void TCardConfigManager::AddCardToProduct(const QString& AProductName, const QString& ATitle,
                                          const QString& AIcon, TCardType ACardType,
                                          const QString& ADefaultValue, const QString& AUnitText,
                                          bool AVisible, const QString& AGroup) {
    if (TProductConfig* product = GetProductConfig(AProductName))
        product->AddCard(ATitle, AIcon, ACardType, ADefaultValue, AUnitText, AVisible, AGroup);
}

TProductConfig* TCardConfigManager::GetProductConfig(const QString& AProductName) const {
    const auto found = FProducts.find(AProductName);
    // The pointer refers to the object owned by the unique_ptr, so later registrations do not move
    // it.
    return found == FProducts.end() ? nullptr : found->second.get();
}

void TCardConfigManager::SetCurrentProduct(const QString& AProductName) {
    if (FProducts.contains(AProductName))
        FCurrentProduct = AProductName;
}

TProductConfig* TCardConfigManager::GetCurrentProductConfig() const {
    // An empty name means SetCurrentProduct has not yet succeeded, so the result is null.
    return FCurrentProduct.isEmpty() ? nullptr : GetProductConfig(FCurrentProduct);
}

QStringList TCardConfigManager::GetAvailableProducts() const {
    QStringList keys;
    // std::map visits its keys in ascending QString order, so the names come back sorted, not in
    // registration order.
    for (const auto& [key, product] : FProducts)
        keys.append(key);
    return keys;
}
