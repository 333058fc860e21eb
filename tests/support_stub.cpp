// Keeps the support libraries non-empty while a suite has no helpers of its own.
