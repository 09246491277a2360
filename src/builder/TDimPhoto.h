#pragma once

#include <cstdint>

// Taille d'une image en pixels.
struct TDimPhoto
{
    std::int32_t Largeur = 0;
    std::int32_t Hauteur = 0;

    friend bool operator==(const TDimPhoto &, const TDimPhoto &) = default;
};
