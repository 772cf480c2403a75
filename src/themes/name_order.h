#pragma once
// The order of the theme and plugin lists: names compared by the bytes of
// their full Unicode lower-case forms (root locale, so the final sigma rule
// applies and no language's special cases do), a prefix first. Not a locale
// collation: "Zeta" sorts before "Éclair".

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// The full lower-case mapping of `name` (its length may change).
std::string lowercase_name(std::string_view name);

// Whether `a` sorts before `b`.
bool compare_names_lowercase(std::string_view a, std::string_view b);

// Sorts `items` stably by the lower-cased name that `name_of` gives; items
// with equal keys keep their order.
template <class T, class NameOf>
void sort_by_name_lowercase(std::vector<T>& items, NameOf&& name_of) {
  // Lower-case each name once rather than at every comparison.
  std::vector<std::pair<std::string, T>> keyed;
  keyed.reserve(items.size());
  for (auto& item : items) keyed.emplace_back(lowercase_name(name_of(item)), std::move(item));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  items.clear();
  for (auto& entry : keyed) items.push_back(std::move(entry.second));
}

}  // namespace orvane
