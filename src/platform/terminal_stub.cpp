// Temporary: replaced by the terminal platform.
