#pragma once

// Where a key moves the focus among the bars of a graph: Up and Down one bar,
// Page Up and Page Down a page of bars, Home and End to the first and the
// last. Keeps to the bars there are; -1 for any other key or no bars.
int NextBarIndex(int key, int current, int count, int barsPerPage);
