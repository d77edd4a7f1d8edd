Trace, on
Trace, OFF
Echo, done
