// Prints reference vectors for Quillory's Material 3 scheme generator: for each seed, light and dark,
// every colour role of SchemeTonalSpot at contrast 0 as material-color-utilities resolves it.
// Run through gen.sh, which installs the pinned package outside the repository.
import {Hct, MaterialDynamicColors, SchemeTonalSpot} from '@material/material-color-utilities';

const roles = [
  'background', 'onBackground', 'surface', 'surfaceDim', 'surfaceBright', 'surfaceContainerLowest',
  'surfaceContainerLow', 'surfaceContainer', 'surfaceContainerHigh', 'surfaceContainerHighest', 'onSurface',
  'surfaceVariant', 'onSurfaceVariant', 'inverseSurface', 'inverseOnSurface', 'outline', 'outlineVariant',
  'shadow', 'scrim', 'surfaceTint', 'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer',
  'inversePrimary', 'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer', 'tertiary',
  'onTertiary', 'tertiaryContainer', 'onTertiaryContainer', 'error', 'onError', 'errorContainer',
  'onErrorContainer', 'primaryFixed', 'primaryFixedDim', 'onPrimaryFixed', 'onPrimaryFixedVariant',
  'secondaryFixed', 'secondaryFixedDim', 'onSecondaryFixed', 'onSecondaryFixedVariant', 'tertiaryFixed',
  'tertiaryFixedDim', 'onTertiaryFixed', 'onTertiaryFixedVariant',
];

// Named seeds cover the brand colour and the corners of the gamut; the rest come from a fixed
// pseudo-random sequence so that a rerun gives the same file.
const namedSeeds = [
  ['brand navy', 0xFF001A4D],
  ['baseline purple', 0xFF6750A4],
  ['saturated magenta', 0xFFFF00FF],
  ['grey', 0xFF808080],
  ['near-white', 0xFFFAFAFA],
  ['near-black', 0xFF0A0A0A],
  ['red', 0xFFFF0000],
  ['green', 0xFF00FF00],
  ['blue', 0xFF0000FF],
  ['yellow', 0xFFFFEB3B],
  ['cyan', 0xFF00BCD4],
  ['white', 0xFFFFFFFF],
  ['black', 0xFF000000],
];

function* pseudoRandomSeeds(count) {
  let state = 0x2545F491;
  for (let i = 0; i < count; i++) {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    yield [`sample ${i + 1}`, (0xFF000000 | (state & 0xFFFFFF)) >>> 0];
  }
}

const randomCount = Number(process.argv[2] ?? 40);
const hex = (argb) => '#' + (argb >>> 0).toString(16).padStart(8, '0').toUpperCase();
const vectors = [];
for (const [name, seed] of [...namedSeeds, ...pseudoRandomSeeds(randomCount)]) {
  for (const isDark of [false, true]) {
    const scheme = new SchemeTonalSpot(Hct.fromInt(seed), isDark, 0.0);
    const colors = {};
    for (const role of roles) colors[role] = hex(MaterialDynamicColors[role].getArgb(scheme));
    vectors.push({name, seed: hex(seed), dark: isDark, colors});
  }
}

const out = {
  generator: '@material/material-color-utilities 0.4.0: SchemeTonalSpot(Hct.fromInt(seed), dark, 0.0), ' +
      'MaterialDynamicColors.<role>.getArgb(scheme)',
  vectors,
};
process.stdout.write(JSON.stringify(out, null, 1) + '\n');
