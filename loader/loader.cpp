// Loader module (being written).
