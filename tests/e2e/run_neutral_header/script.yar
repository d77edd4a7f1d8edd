; comment
Echo, hi
