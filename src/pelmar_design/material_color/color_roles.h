#pragma once

// Every colour role of a Material 3 scheme, in one list, so that the generator, the themes and the
// tests cannot disagree about which roles exist. X(name) is called once per role.
#define MATERIAL_COLOR_ROLES(X)                                                                              \
    X(background)                                                                                            \
    X(onBackground)                                                                                          \
    X(surface)                                                                                               \
    X(surfaceDim)                                                                                            \
    X(surfaceBright)                                                                                         \
    X(surfaceContainerLowest)                                                                                \
    X(surfaceContainerLow)                                                                                   \
    X(surfaceContainer)                                                                                      \
    X(surfaceContainerHigh)                                                                                  \
    X(surfaceContainerHighest)                                                                               \
    X(onSurface)                                                                                             \
    X(surfaceVariant)                                                                                        \
    X(onSurfaceVariant)                                                                                      \
    X(inverseSurface)                                                                                        \
    X(inverseOnSurface)                                                                                      \
    X(outline)                                                                                               \
    X(outlineVariant)                                                                                        \
    X(shadow)                                                                                                \
    X(scrim)                                                                                                 \
    X(surfaceTint)                                                                                           \
    X(primary)                                                                                               \
    X(onPrimary)                                                                                             \
    X(primaryContainer)                                                                                      \
    X(onPrimaryContainer)                                                                                    \
    X(inversePrimary)                                                                                        \
    X(secondary)                                                                                             \
    X(onSecondary)                                                                                           \
    X(secondaryContainer)                                                                                    \
    X(onSecondaryContainer)                                                                                  \
    X(tertiary)                                                                                              \
    X(onTertiary)                                                                                            \
    X(tertiaryContainer)                                                                                     \
    X(onTertiaryContainer)                                                                                   \
    X(error)                                                                                                 \
    X(onError)                                                                                               \
    X(errorContainer)                                                                                        \
    X(onErrorContainer)                                                                                      \
    X(primaryFixed)                                                                                          \
    X(primaryFixedDim)                                                                                       \
    X(onPrimaryFixed)                                                                                        \
    X(onPrimaryFixedVariant)                                                                                 \
    X(secondaryFixed)                                                                                        \
    X(secondaryFixedDim)                                                                                     \
    X(onSecondaryFixed)                                                                                      \
    X(onSecondaryFixedVariant)                                                                               \
    X(tertiaryFixed)                                                                                         \
    X(tertiaryFixedDim)                                                                                      \
    X(onTertiaryFixed)                                                                                       \
    X(onTertiaryFixedVariant)
