; note
Echo, hi
Copy, x
