If, %n%, Echo, n is set
