// Registration of the in-process benchmark cases with Google Benchmark.
#pragma once

namespace brixo::bench {

// Paint, the seven transforms, Frame, Insert Frame, a swatch pick, a level
// step, a dialog opening and a freehand stroke.
void RegisterCommandBenchmarks();

// A full pack save and load of 32 frames, and the 200-number FileExists
// searches in a crowded folder and in a folder of packs.
void RegisterFileBenchmarks();

// Undo and redo of a stroke, a transform and a whole pack; 500 steps' memory;
// the recovery file's cost per change.
void RegisterHistoryBenchmarks();

// A swatch pick's drawing and the window view's plan of it, with warm caches
// and with caches filled by other work.
void RegisterPresentBenchmarks();

}  // namespace brixo::bench
