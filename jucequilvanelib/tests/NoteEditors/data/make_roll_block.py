#!/usr/bin/python3
"""Writes the note grid of the piano-roll fixture: 4 rows x 16 steps of
little-endian float32 note lengths, row-major (0: no note starts there). Run it with the Debian python3 (numpy).
"""
import os

import numpy as np

grid = np.zeros((4, 16), dtype="<f4")
grid[0, 0] = 4.0
grid[1, 5] = 2.0
grid[2, 8] = 1.0
grid[3, 12] = 3.0
grid.tofile(os.path.join(os.path.dirname(os.path.abspath(__file__)), "roll_4x16.f32"))
