/*
 * Decides whether an element fills the opening it lies in: by any of its class names matching a
 * filler class, or else by the caller's check of its own perforators.
 */
#include <hostdata/Fillers.h>

#include <algorithm>
#include <cctype>

namespace hostdata {

namespace {

// Compares byte by byte with case folded by std::tolower; unequal lengths never match, so a prefix
// does not count.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The perforator check runs only when no class matches, and an empty function counts as false.
bool FillsOpeningItLiesIn(const std::vector<std::string_view>& classes, const std::function<bool()>& ownPerforators) {
  return std::any_of(classes.begin(), classes.end(),
                     [](std::string_view cls) {
                       return std::any_of(kFillerClasses.begin(), kFillerClasses.end(),
                                          [&](std::string_view filler) { return SameName(cls, filler); });
                     }) ||
         (ownPerforators && ownPerforators());
}

}  // namespace hostdata
