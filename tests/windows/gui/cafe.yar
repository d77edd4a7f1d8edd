; Windows-1252 text in the log
Echo, Café crème
Déjà, vu
