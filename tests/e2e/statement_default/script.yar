Wait, 5, slow
Wait, default, fast
Wait, , fast
