#pragma once

// Whether this Windows program runs under Wine rather than on Windows itself; false elsewhere.
bool runsUnderWine();

// Picks the graphics API for Qt Quick before the first window, unless QSG_RHI_BACKEND names one.
void chooseGraphicsBackend();
