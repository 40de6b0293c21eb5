#pragma once

// Whether this Windows program runs under Wine rather than on Windows itself; false elsewhere.
bool runsUnderWine();

// Picks how Qt Quick draws, before the first window, unless QSG_RHI_BACKEND or QSG_RENDER_LOOP say.
void chooseGraphicsBackend();
