#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The value below which `fraction` (0 to 1) of `valeurs` lie, taken from the values themselves;
// 0 when there are none.
inline double Centile(std::vector<double> valeurs, double fraction)
{
    if (valeurs.empty())
        return 0;
    std::sort(valeurs.begin(), valeurs.end());
    const auto rang = std::min(valeurs.size() - 1, std::size_t(fraction * double(valeurs.size())));
    return valeurs[rang];
}
