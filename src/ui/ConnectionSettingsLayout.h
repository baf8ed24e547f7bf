#pragma once

// What the main page shows: the journal table or the tiles.
enum class TDisplayMode { dmJournal, dmTiles };
