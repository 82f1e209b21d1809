// Keeps the library target non-empty until the game sources exist.
