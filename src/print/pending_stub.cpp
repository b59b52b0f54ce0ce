// Temporary: replaced as the subsystem lands.
