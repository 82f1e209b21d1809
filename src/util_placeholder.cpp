// Keeps the library target non-empty until the library sources exist.
